// The six scripts that give every page its script interface: the
// framework's API object, then the APIs of the clipboard manager,
// notification, opener, process and updater plug-ins, in injection order.
#pragma once

#include <span>
#include <string_view>

namespace ferrowind {

// Constant data: each text is one line ending with a line feed.
std::span<const std::string_view> page_scripts();

}  // namespace ferrowind
