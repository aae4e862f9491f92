// The update manifest that an endpoint serves, and the choice of this
// platform's entry in it.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/core/semver.hpp"
#include "updater/package_kind.hpp"
#include "updater/update_error.hpp"
#include "updater/url_text.hpp"

namespace zarvo {

struct UpdatePlatformEntry {
  AbsoluteUrl url;
  std::string signature;
};

struct UpdateManifest {
  SemVer version;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;  // RFC 3339 text
  // Multi-platform form when present; otherwise `single` answers every key.
  std::optional<std::map<std::string, UpdatePlatformEntry>> platforms;
  std::optional<UpdatePlatformEntry> single;
};

// A response body read as JSON, with the keys that appeared more than once
// (the reader keeps only the last of them): at the top level, and in each
// entry of a top-level "platforms" object, by its platform key.
struct JsonBody {
  nlohmann::json value;
  std::vector<std::string> duplicate_keys;
  std::map<std::string, std::vector<std::string>> entry_duplicate_keys;
};

// Fails with the reader's message when the body is not JSON.
UpdateResult<JsonBody> parse_json_body(std::string_view body);

// The manifest rules: "version" or "name" (leading "v"s dropped), optional
// "notes" and RFC 3339 "pub_date", "platforms" or a top-level entry.
UpdateResult<UpdateManifest> parse_update_manifest(const JsonBody& body);

// Whole-text RFC 3339 date-time check (date, time and offset).
bool is_rfc3339_date_time(std::string_view text);

// The keys tried, in order: "<os>-<arch>-<kind>" when the kind is known,
// then "<os>-<arch>".
std::vector<std::string> platform_keys(std::string_view os_name, std::string_view arch,
                                       std::optional<PackageKind> kind);

UpdateResult<UpdatePlatformEntry> pick_platform_entry(const UpdateManifest& manifest, std::string_view os_name,
                                                      std::string_view arch, std::optional<PackageKind> kind);

}  // namespace zarvo
