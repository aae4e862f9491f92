// The permission table of the built-in capability for the web application's
// origin, resolved from the catalogues.
#pragma once

#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "permissions/permission_table.hpp"

namespace ferrowind {

// origin: the https origin without a trailing "/".  Error: the text of the
// pattern parse that failed.
std::expected<std::unique_ptr<zarvo::PermissionTable>, std::string> build_permission_table(
    std::string_view origin);

}  // namespace ferrowind
