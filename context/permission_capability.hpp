// The one capability of the shell: what the main window may call from local
// pages and from the pages of the web application's origin.
#pragma once

#include <span>
#include <string_view>

#include "permissions/capability_resolver.hpp"

namespace ferrowind {

// References granted, as "catalogue:identifier".
std::span<const std::string_view> origin_capability_permissions();

// origin: "https://host" without a trailing "/"; the remote URLs are the
// origin itself and the origin followed by "/*".
zarvo::Capability origin_capability(std::string_view origin);

}  // namespace ferrowind
