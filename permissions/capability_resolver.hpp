// Turns capability grants into the resolved part of a permission table: the
// allowed and denied command keys with their grants, and the scopes.
#pragma once

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "permissions/permission_catalog.hpp"
#include "permissions/permission_table.hpp"

namespace zarvo {

// Which callers a grant is for, and which permissions it gives them.
struct Capability {
  std::vector<std::string> window_patterns;
  std::vector<std::string> webview_patterns;
  bool local = false;
  std::vector<std::string> remote_urls;
  // "catalogue:identifier": a permission, a permission set, or "default".
  std::vector<std::string> permissions;
};

// The name that a catalogue's keys ("plugin:<name>|<command>") and plug-in
// scope go by: "core:<module>" the module's short name, any other catalogue
// its own name; "core" serves no key.
std::optional<std::string> plugin_name_of(std::string_view catalogue);

// Every pattern text is parsed once for each grant it is part of.  Error: an
// unknown permission reference, a command in a catalogue that serves no keys,
// or the text of a pattern parse that failed.
std::expected<ResolvedPermissions, std::string> resolve_capabilities(const PermissionCatalogs& catalogues,
                                                                     std::span<const Capability> capabilities);

}  // namespace zarvo
