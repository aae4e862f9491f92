#include "context/permission_grants.hpp"

#include "context/permission_capability.hpp"
#include "context/permission_catalogues.hpp"
#include "permissions/capability_resolver.hpp"

namespace ferrowind {

std::expected<std::unique_ptr<zarvo::PermissionTable>, std::string> build_permission_table(std::string_view origin) {
  // The window's URL carries a trailing "/"; the patterns are made without it.
  if (origin.ends_with('/')) origin.remove_suffix(1);
  zarvo::PermissionCatalogs catalogues = build_permission_catalogues();
  const zarvo::Capability capability = origin_capability(origin);
  auto resolved = zarvo::resolve_capabilities(catalogues, std::span(&capability, 1));
  if (!resolved) return std::unexpected(resolved.error());
  // Nothing is denied, no command has a scope of its own, and a refusal of a
  // local page's own application command does not stand.
  resolved->check_local_app_commands = false;
  return std::make_unique<zarvo::PermissionTable>(std::move(catalogues), std::move(*resolved));
}

}  // namespace ferrowind
