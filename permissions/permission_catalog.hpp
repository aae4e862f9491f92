// The record types of a module's or plug-in's permission catalogue.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "permissions/scope_rules.hpp"

namespace zarvo {

struct PermissionRule {
  std::string identifier;
  std::optional<std::string> description;
  std::vector<std::string> commands_allowed;
  std::vector<std::string> commands_denied;
  std::optional<std::vector<ScopeItem>> scope_allow;
  std::optional<std::vector<ScopeItem>> scope_deny;
  std::optional<std::vector<std::string>> platforms;  // absent: every platform
  std::optional<std::uint64_t> version;
};

// A named list of permission references: a bare identifier names a permission
// or set of the same catalogue, "catalogue:identifier" one of another.
struct PermissionGroup {
  std::string identifier;
  std::string description;
  std::vector<std::string> members;
};

struct PermissionCatalog {
  std::optional<PermissionGroup> default_set;
  std::map<std::string, PermissionRule, std::less<>> permissions;
  std::map<std::string, PermissionGroup, std::less<>> permission_sets;
  std::optional<nlohmann::json> scope_schema;
};

// Catalogue name to catalogue, in byte order of the names.
using PermissionCatalogs = std::map<std::string, PermissionCatalog, std::less<>>;

}  // namespace zarvo
