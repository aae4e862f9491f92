// Reading a command's named arguments from the call's JSON object, with the
// argument-error texts.  Several keys are read in a fixed order, and the
// first that fails ends the reading:
//
//   auto args = read_args(call, Arg<std::string>{"event"}, OptionalArg<nlohmann::json>{"payload"});
//   if (!args) return std::unexpected(args.error());
//   auto& [event, payload] = *args;                 // payload: std::optional
//
// One key alone: arg<T>(call, "key"), optional_arg<T>(call, "key").  The
// error is the whole answer text: "invalid args `<key>` for command
// `<command>`: <reason>".
#pragma once

#include <cmath>
#include <concepts>
#include <cstdint>
#include <expected>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/base/json_messages.hpp"
#include "shell/base/json_text.hpp"
#include "shell/core/module_call.hpp"
#include "shell/core/page_channel.hpp"

namespace zarvo {

class ShellHandle;

// "invalid args `{}` for command `{}`: {}".
std::string invalid_args_text(std::string_view key, std::string_view command, std::string_view reason);


// How one argument type reads its JSON value; the error is the reason.
// Specialise for a type of your own, or give it nlohmann's from_json.
template <class T>
struct ArgReader {
  static std::expected<T, std::string> read(const nlohmann::json& value) {
    try {
      return value.get<T>();
    } catch (const std::exception& e) {
      return std::unexpected(json_reader_message(e));
    }
  }
};

template <>
struct ArgReader<nlohmann::json> {
  static std::expected<nlohmann::json, std::string> read(const nlohmann::json& value) { return value; }
};

template <>
struct ArgReader<std::string> {
  static std::expected<std::string, std::string> read(const nlohmann::json& value) {
    if (!value.is_string()) return std::unexpected(invalid_type_message(value, "a string"));
    return value.get<std::string>();
  }
};

template <>
struct ArgReader<bool> {
  static std::expected<bool, std::string> read(const nlohmann::json& value) {
    if (!value.is_boolean()) return std::unexpected(invalid_type_message(value, "a boolean"));
    return value.get<bool>();
  }
};

template <std::integral T>
  requires(!std::same_as<T, bool>)
struct ArgReader<T> {
  static std::string type_name() {
    return std::string(std::is_signed_v<T> ? "i" : "u") + std::to_string(sizeof(T) * 8);
  }
  static std::expected<T, std::string> read(const nlohmann::json& value) {
    if (value.is_number_unsigned()) {
      auto v = value.get<std::uint64_t>();
      if (v <= static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return static_cast<T>(v);
      return std::unexpected(invalid_value_message(value, type_name()));
    }
    if (value.is_number_integer()) {
      auto v = value.get<std::int64_t>();
      if (v >= static_cast<std::int64_t>(std::numeric_limits<T>::min()) &&
          (v < 0 || static_cast<std::uint64_t>(v) <= static_cast<std::uint64_t>(std::numeric_limits<T>::max())))
        return static_cast<T>(v);
      return std::unexpected(invalid_value_message(value, type_name()));
    }
    return std::unexpected(invalid_type_message(value, type_name()));
  }
};

template <std::floating_point T>
struct ArgReader<T> {
  static std::expected<T, std::string> read(const nlohmann::json& value) {
    if (!value.is_number()) return std::unexpected(invalid_type_message(value, sizeof(T) == 4 ? "f32" : "f64"));
    return value.get<T>();
  }
};

template <class T>
struct ArgReader<std::optional<T>> {
  static std::expected<std::optional<T>, std::string> read(const nlohmann::json& value) {
    if (value.is_null()) return std::optional<T>();
    auto inner = ArgReader<T>::read(value);
    if (!inner) return std::unexpected(inner.error());
    return std::optional<T>(std::move(*inner));
  }
};

template <class T>
struct ArgReader<std::vector<T>> {
  static std::expected<std::vector<T>, std::string> read(const nlohmann::json& value) {
    if (!value.is_array()) return std::unexpected(invalid_type_message(value, "a sequence"));
    std::vector<T> out;
    out.reserve(value.size());
    for (const auto& item : value) {
      auto v = ArgReader<T>::read(item);
      if (!v) return std::unexpected(v.error());
      out.push_back(std::move(*v));
    }
    return out;
  }
};

template <class T>
struct ArgReader<std::map<std::string, T>> {
  static std::expected<std::map<std::string, T>, std::string> read(const nlohmann::json& value) {
    if (!value.is_object()) return std::unexpected(invalid_type_message(value, "a map"));
    std::map<std::string, T> out;
    for (const auto& [k, item] : value.items()) {
      auto v = ArgReader<T>::read(item);
      if (!v) return std::unexpected(v.error());
      out.emplace(k, std::move(*v));
    }
    return out;
  }
};

namespace args_detail {
// The argument's JSON value: null when absent.  Errors for a bytes body, for
// an argument without a name, and (required only) for an absent key.
std::expected<const nlohmann::json*, std::string> locate(const ModuleCall& call, std::string_view key, bool required);
}  // namespace args_detail

template <class T>
std::expected<T, std::string> arg(const ModuleCall& call, std::string_view key) {
  auto value = args_detail::locate(call, key, true);
  if (!value) return std::unexpected(value.error());
  auto read = ArgReader<T>::read(**value);
  if (!read) return std::unexpected(invalid_args_text(key, call.command, read.error()));
  return std::move(*read);
}

template <class T>
std::expected<std::optional<T>, std::string> optional_arg(const ModuleCall& call, std::string_view key) {
  auto value = args_detail::locate(call, key, false);
  if (!value) return std::unexpected(value.error());
  if (*value == nullptr || (*value)->is_null()) return std::optional<T>();
  auto read = ArgReader<T>::read(**value);
  if (!read) return std::unexpected(invalid_args_text(key, call.command, read.error()));
  return std::optional<T>(std::move(*read));
}

// A PageChannel argument ("__CHANNEL__:<id>") bound to the calling document.
std::expected<PageChannelPtr, std::string> channel_arg(const ShellHandle& app, const ModuleCall& call,
                                                       std::string_view key);

// Keys for read_args: a required argument, and one that may be absent or null.
template <class T>
struct Arg {
  using value_type = T;
  std::string_view key;
};
template <class T>
struct OptionalArg {
  using value_type = std::optional<T>;
  std::string_view key;
};

namespace args_detail {
template <class T>
auto read_one(const ModuleCall& call, Arg<T> spec) {
  return arg<T>(call, spec.key);
}
template <class T>
auto read_one(const ModuleCall& call, OptionalArg<T> spec) {
  return optional_arg<T>(call, spec.key);
}
}  // namespace args_detail

// The arguments in the order given; the error is the first failure's text.
template <class... Specs>
std::expected<std::tuple<typename Specs::value_type...>, std::string> read_args(const ModuleCall& call,
                                                                                 Specs... specs) {
  std::tuple<std::optional<typename Specs::value_type>...> values;
  std::optional<std::string> failure;
  auto read = [&]<std::size_t... I>(std::index_sequence<I...>) {
    auto keys = std::tuple<Specs...>(specs...);
    auto one = [&]<std::size_t N>(std::integral_constant<std::size_t, N>) {
      if (failure) return;
      auto value = args_detail::read_one(call, std::get<N>(keys));
      if (value)
        std::get<N>(values).emplace(std::move(*value));
      else
        failure = std::move(value.error());
    };
    (one(std::integral_constant<std::size_t, I>{}), ...);
  };
  read(std::index_sequence_for<Specs...>{});
  if (failure) return std::unexpected(std::move(*failure));
  return std::apply([](auto&... v) { return std::tuple<typename Specs::value_type...>(std::move(*v)...); }, values);
}

}  // namespace zarvo
