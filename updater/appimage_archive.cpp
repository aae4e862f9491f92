#include "updater/appimage_archive.hpp"

#include <cerrno>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <archive.h>
#include <archive_entry.h>
#include <unistd.h>

#include "shell/base/glib_ptr.hpp"
#include "shell/base/write_all.hpp"
#include "updater/gzip_inflate.hpp"
#include "updater/working_dir.hpp"

namespace zarvo {
namespace {

using ArchivePtr = std::unique_ptr<archive, CFree<archive_read_free>>;

// The file name's extension is "AppImage" (a leading dot alone is no extension).
bool names_an_appimage(std::string_view path) {
  auto name = path.substr(path.find_last_of('/') == std::string_view::npos ? 0 : path.find_last_of('/') + 1);
  auto dot = name.find_last_of('.');
  return dot != std::string_view::npos && dot != 0 && name.substr(dot + 1) == "AppImage";
}

// libarchive reads the tar stream from zlib, which checks the gzip trailers.
struct TarSource {
  GzipInflater gzip;
  std::string error;  // the inflater's, once it has failed

  static la_ssize_t read(archive* reader, void* self, const void** block) noexcept {
    auto* source = static_cast<TarSource*>(self);
    auto piece = source->gzip.next();
    if (!piece) {
      source->error = std::move(piece.error());
      archive_set_error(reader, EIO, "%s", source->error.c_str());
      return -1;
    }
    *block = piece->data();
    return static_cast<la_ssize_t>(piece->size());
  }
};

std::unexpected<UpdateError> archive_failure(archive* reader, const TarSource& source, const char* fallback) {
  if (!source.error.empty()) return update_error(source.error);
  const char* text = archive_error_string(reader);
  return update_error(text ? text : fallback);
}

std::unexpected<UpdateError> entry_too_large(std::uint64_t limit) {
  return update_error("the archive entry is larger than the limit of " + std::to_string(limit) + " bytes");
}

// A sparse entry's apparent size may be far larger than the package.
UpdateResult<void> write_entry(archive* reader, archive_entry* entry, const TarSource& source, int fd,
                               std::uint64_t limit) {
  if (archive_entry_size_is_set(entry) && static_cast<std::uint64_t>(archive_entry_size(entry)) > limit)
    return entry_too_large(limit);
  const void* block = nullptr;
  size_t size = 0;
  la_int64_t offset = 0;
  la_int64_t written = 0;
  int rc;
  while ((rc = archive_read_data_block(reader, &block, &size, &offset)) == ARCHIVE_OK) {
    if (offset < 0 || static_cast<std::uint64_t>(offset) + size > limit) return entry_too_large(limit);
    // Holes stay holes: seek over them and keep the file's length right.
    if (offset > written && lseek(fd, offset, SEEK_SET) < 0) return update_error(system_message(errno));
    if (auto ok = write_all(fd, block, size); !ok) return update_error(system_message(ok.error()));
    written = offset + static_cast<la_int64_t>(size);
  }
  if (rc != ARCHIVE_EOF) return archive_failure(reader, source, "unpacking failed");
  if (ftruncate(fd, written) != 0) return update_error(system_message(errno));
  return {};
}

}  // namespace

bool is_gzip_package(std::span<const std::uint8_t> package) {
  return package.size() >= 3 && package[0] == 0x1F && package[1] == 0x8B && package[2] == 0x08;
}

UpdateResult<mode_t> unpack_appimage_entry(std::span<const std::uint8_t> package, int fd,
                                           std::uint64_t max_entry_bytes) {
  TarSource source{GzipInflater(package), {}};
  ArchivePtr reader(archive_read_new());
  if (!reader) return update_error("out of memory for the archive reader");
  archive_read_support_format_tar(reader.get());
  constexpr const char* no_appimage = "binary for the current target not found in the archive";
  // Data that is no tar archive at all has no entry to take.
  if (archive_read_open(reader.get(), &source, nullptr, &TarSource::read, nullptr) != ARCHIVE_OK)
    return source.error.empty() ? update_error(no_appimage) : update_error(source.error);
  std::optional<mode_t> mode;
  archive_entry* entry = nullptr;
  while (true) {
    int rc = archive_read_next_header(reader.get(), &entry);
    if (rc == ARCHIVE_EOF || rc == ARCHIVE_FATAL) break;
    if (rc == ARCHIVE_RETRY || rc == ARCHIVE_FAILED) continue;  // an entry that cannot be read is skipped
    const char* path = archive_entry_pathname(entry);
    if (mode || !path || archive_entry_filetype(entry) != AE_IFREG || !names_an_appimage(path)) continue;
    if (auto ok = write_entry(reader.get(), entry, source, fd, max_entry_bytes); !ok) return std::unexpected(ok.error());
    // No set-id bits, and no one but the owner may change the program.
    mode = archive_entry_perm(entry) & 0755;
  }
  // What the tar reader left unread still has its trailer checked.
  if (!source.error.empty()) return update_error(source.error);
  if (auto rest = source.gzip.finish(); !rest) return update_error(rest.error());
  if (!mode) return update_error(no_appimage);
  return *mode;
}

}  // namespace zarvo
