/*
 * Advances through the buffer until write has taken every byte. After an error, earlier parts may
 * already be written, and the caller learns only the errno.
 */
#include "shell/base/write_all.hpp"

#include <unistd.h>

#include <cerrno>

namespace zarvo {

std::expected<void, int> write_all(int fd, const void* data, std::size_t length) {
  auto* p = static_cast<const char*>(data);
  while (length > 0) {
    ssize_t n = ::write(fd, p, length);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(errno);
    }
    p += n;
    length -= static_cast<std::size_t>(n);
  }
  return {};
}

}  // namespace zarvo
