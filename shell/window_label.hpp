// The rule for window and web-view labels.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace zarvo {

// Letters, digits, "-", "/", ":" and "_" only.  The error is the whole text
// after "Failed to setup app: ".
std::expected<void, std::string> check_window_label(std::string_view label);

}  // namespace zarvo
