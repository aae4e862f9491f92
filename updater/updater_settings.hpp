// UpdaterSettings: the updater plug-in's value of plugin_settings.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "updater/update_error.hpp"
#include "updater/url_text.hpp"

namespace zarvo {

struct UpdaterSettings {
  std::vector<AbsoluteUrl> endpoints;
  std::string pubkey;
  bool dangerous_insecure_transport_protocol = false;
};

inline constexpr const char* insecure_endpoint_text =
    "The configured updater endpoint must use a secure protocol like `https`.";

// Reads the JSON object and checks every endpoint: each must parse as an
// absolute URL and, unless the insecure-transport option is on, use https.
UpdateResult<UpdaterSettings> parse_updater_settings(const nlohmann::json& value);

}  // namespace zarvo
