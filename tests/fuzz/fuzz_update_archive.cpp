// Update packages delivered as gzip-compressed tar archives, unpacked into
// a memory file.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <span>

#include "updater/appimage_archive.hpp"

namespace {

// A bound well under the shell's, so that sparse entries stay cheap.
constexpr std::uint64_t entry_limit = 64 << 20;

int memory_file() {
  static const int fd = memfd_create("fuzz-appimage", MFD_CLOEXEC);
  if (fd < 0) std::abort();
  return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span package(data, size);
  if (!zarvo::is_gzip_package(package)) return 0;
  const int fd = memory_file();
  if (ftruncate(fd, 0) != 0 || lseek(fd, 0, SEEK_SET) != 0) std::abort();
  (void)zarvo::unpack_appimage_entry(package, fd, entry_limit);
  return 0;
}
