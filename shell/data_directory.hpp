// Where a web view keeps its data: the user's local data directory joined
// with the application identifier.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "shell/base/os_error_text.hpp"

namespace zarvo {

// "XDG_DATA_HOME" when absolute, else ".local/share" below the home
// directory; nothing when neither is known.  Pure: the values are passed in.
std::optional<std::filesystem::path> local_data_dir(const char* xdg_data_home, const char* home);

// The same from the environment, with the password database as the last
// source of the home directory.
std::optional<std::filesystem::path> user_local_data_dir();

// Creates the directory with every missing parent.  Parents get 0777 before
// the file-creation mask; the directory itself 0700, because it holds the
// cookie file.  An existing directory keeps its mode.  Error: the system's
// text, then " (os error N)".
std::expected<void, std::string> ensure_directory(const std::filesystem::path& dir);

}  // namespace zarvo
