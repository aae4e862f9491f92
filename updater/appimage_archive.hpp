// Reading an update delivered as a gzip-compressed tar archive: the first
// regular-file entry named "*.AppImage" is the new program.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <span>

#include "updater/update_error.hpp"

namespace zarvo {

// At least 3 bytes, beginning with 0x1F 0x8B 0x08.
bool is_gzip_package(std::span<const std::uint8_t> package);

// Writes the entry's content, holes and all, to fd (open for writing, at
// offset 0) and gives the bits the new file gets: the entry's less the set-id
// and sticky bits and write for group and others.  The archive is read to
// its end first, every gzip checksum checked; an entry whose apparent size
// is over max_entry_bytes fails.  Entries that cannot be read are skipped.
UpdateResult<mode_t> unpack_appimage_entry(std::span<const std::uint8_t> package, int fd,
                                           std::uint64_t max_entry_bytes);

}  // namespace zarvo
