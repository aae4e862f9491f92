// Replacing the AppImage file with a verified package, crash-safe: at every
// instant the target path holds the complete old or the complete new file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string_view>

#include "updater/package_limit.hpp"
#include "updater/proxy_choice.hpp"
#include "updater/update_error.hpp"

namespace zarvo {

// Steps reported to an observer, in order (tests pause the process there).
enum class ReplaceStep { working_dir_made, new_file_written, new_file_synced, renamed, dir_synced };

struct ReplaceOptions {
  EnvLookup env = process_env;
  std::function<void(ReplaceStep)> on_step;
  // Largest apparent size of the archive entry that becomes the new file.
  std::uint64_t max_entry_bytes = updater_max_package_bytes;
};

// A package that starts as a gzip stream is read as a tar archive, to its
// end and with its gzip checksums checked, and its first regular-file entry
// named "*.AppImage" becomes the new file, with the entry's permission bits
// less the set-id and sticky bits and write for group and others; any other
// package is the new file itself, with the old file's permission bits.
UpdateResult<void> replace_appimage(const std::filesystem::path& target, std::span<const std::uint8_t> package,
                                    const ReplaceOptions& options = {});

}  // namespace zarvo
