// The permission catalogues of the framework's built-in modules and of the
// shell's plug-ins, kept as data; the catalogue records are made from it.
#pragma once

#include <span>
#include <string_view>

#include "permissions/permission_catalog.hpp"

namespace ferrowind {

// One catalogue: its command names in byte order and its default set's
// members in their stored order.
struct CatalogueData {
  std::string_view name;
  std::span<const std::string_view> commands;
  std::span<const std::string_view> default_members;
};

// A permission that grants only scope: each URL becomes the item {"url": ...}.
struct UrlScopePermissionData {
  std::string_view catalogue;
  std::string_view identifier;
  std::span<const std::string_view> allowed_urls;
};

std::span<const CatalogueData> catalogue_data();
std::span<const UrlScopePermissionData> url_scope_permission_data();

// Every catalogue with the allow/deny pair of each command, its scope-only
// permissions and its "default" set.
zarvo::PermissionCatalogs build_permission_catalogues();

}  // namespace ferrowind
