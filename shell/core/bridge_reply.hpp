// One answer to a page call: a JSON text, raw bytes, or an error value.
#pragma once

#include <concepts>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "shell/base/bytes.hpp"

namespace zarvo {

struct BridgeReply {
  enum class Kind { ok_json, ok_bytes, error };
  Kind kind = Kind::ok_json;
  std::string json;  // ok_json: the JSON text; error: the JSON text of the error value
  Bytes bytes;       // ok_bytes

  static BridgeReply ok(const nlohmann::json& value);
  static BridgeReply ok(const nlohmann::ordered_json& value);
  // Any other value JSON can hold (numbers, texts, null ...).
  template <class T>
    requires(!std::same_as<T, nlohmann::json> && !std::same_as<T, nlohmann::ordered_json>)
  static BridgeReply ok(const T& value) {
    return ok(nlohmann::ordered_json(value));
  }
  static BridgeReply ok_raw(Bytes b) { return {Kind::ok_bytes, {}, std::move(b)}; }
  // A plain error message, sent as a JSON string.
  static BridgeReply error_text(std::string_view message);
  static BridgeReply error_value(const nlohmann::json& value);
  static BridgeReply error_value(const nlohmann::ordered_json& value);
};

}  // namespace zarvo
