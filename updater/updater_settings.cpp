/*
 * Reads the updater's settings from JSON and stops at the first rule that fails. Endpoints are
 * parsed into their normal form first, then the pubkey and the insecure-transport flag are read,
 * and only with the flag known are the endpoint schemes judged. In a settings object the endpoint
 * list may be absent, but the pubkey may not.
 */
#include "updater/updater_settings.hpp"
#include "updater/json_type_errors.hpp"

#include <array>
#include <string_view>

namespace zarvo {
namespace {


// A bool option that may be written in camel case or with hyphens; both
// present is a duplicate.
UpdateResult<bool> read_flag(const nlohmann::json& object, std::string_view camel, std::string_view hyphen) {
  // A non-null pointer also records that one spelling was already seen, so the second is an error
  // even when both values agree. With neither present the flag is false; a null value is a type
  // error.
  const nlohmann::json* found = nullptr;
  for (auto key : {camel, hyphen}) {
    auto it = object.find(key);
    if (it == object.end()) continue;
    if (found) return update_error("duplicate field `" + std::string(camel) + "`");
    found = &*it;
  }
  if (!found) return false;
  if (!found->is_boolean()) return std::unexpected(invalid_type(*found, "a boolean"));
  return found->get<bool>();
}

}  // namespace

UpdateResult<UpdaterSettings> parse_updater_settings(const nlohmann::json& value) {
  UpdaterSettings settings;
  // No settings at all: nothing to check; the update check then finds no endpoint.
  if (value.is_null()) return settings;
  if (!value.is_object()) return std::unexpected(invalid_type(value, "struct Config"));

  if (auto it = value.find("endpoints"); it != value.end()) {
    if (!it->is_array()) return std::unexpected(invalid_type(*it, "a sequence"));
    for (const auto& entry : *it) {
      if (!entry.is_string()) return std::unexpected(invalid_type(entry, "a string"));
      auto url = parse_absolute_url(entry.get<std::string>());
      if (!url) return std::unexpected(url.error());
      settings.endpoints.push_back(std::move(*url));
    }
  }
  auto pubkey = value.find("pubkey");
  if (pubkey == value.end()) return update_error("missing field `pubkey`");
  if (!pubkey->is_string()) return std::unexpected(invalid_type(*pubkey, "a string"));
  settings.pubkey = pubkey->get<std::string>();

  auto insecure = read_flag(value, "dangerousInsecureTransportProtocol", "dangerous-insecure-transport-protocol");
  if (!insecure) return std::unexpected(insecure.error());
  settings.dangerous_insecure_transport_protocol = *insecure;

  if (!settings.dangerous_insecure_transport_protocol)
    for (const auto& url : settings.endpoints)
      if (url.scheme != "https") return update_error(insecure_endpoint_text);
  return settings;
}

}  // namespace zarvo
