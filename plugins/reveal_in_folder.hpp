// Showing files in the desktop's file manager: "ShowItems" of
// org.freedesktop.FileManager1, else the desktop portal's "OpenDirectory"
// for the first path.  Blocks until the desktop answers.
#pragma once

#include <expected>
#include <string>
#include <vector>

namespace zarvo {

// The canonical absolute form of each path, in order; the error is the
// operating system's text for the first that cannot be resolved.
std::expected<std::vector<std::string>, std::string> canonical_paths(const std::vector<std::string>& paths);

// Canonicalises first, so a missing path makes no D-Bus call.  Each call
// goes over a session-bus connection of its own.
std::expected<void, std::string> reveal_in_folder(const std::vector<std::string>& paths);

}  // namespace zarvo
