/*
 * Builds the capability that ties a fixed permission list to the main window, for local pages and
 * for the origin the caller passes in.
 */
#include "context/permission_capability.hpp"

#include <array>
#include <string>

namespace ferrowind {
namespace {

// The single "core:window" entries add commands that catalogue's default set leaves out.
// "process:allow-restart" is named alone because "process:default" would grant exit too.
constexpr std::array<std::string_view, 9> granted_permissions{
    "core:default",
    "core:window:allow-set-focus",
    "core:window:allow-show",
    "core:window:allow-unminimize",
    "core:window:allow-set-badge-count",
    "clipboard-manager:allow-write-text",
    "notification:default",
    "opener:default",
    "process:allow-restart",
};

// Must equal the label the context builder gives its window.
constexpr std::string_view main_window = "main";

}  // namespace

std::span<const std::string_view> origin_capability_permissions() { return granted_permissions; }

zarvo::Capability origin_capability(std::string_view origin) {
  zarvo::Capability capability;
  capability.window_patterns = {std::string(main_window)};
  capability.local = true;
  capability.remote_urls = {std::string(origin), std::string(origin) + "/*"};
  capability.permissions.assign(granted_permissions.begin(), granted_permissions.end());
  return capability;
}

}  // namespace ferrowind
