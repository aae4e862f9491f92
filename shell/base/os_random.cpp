/*
 * Fills a buffer by repeated getrandom calls, since one call may deliver fewer bytes than asked;
 * an empty span succeeds without a call.
 */
#include "shell/base/os_random.hpp"

#include <sys/random.h>

#include <cerrno>

#include "shell/base/os_error_text.hpp"

namespace zarvo {

std::expected<void, std::string> fill_from_os_random(std::span<std::uint8_t> out) {
  std::size_t filled = 0;
  while (filled < out.size()) {
    ssize_t got = getrandom(out.data() + filled, out.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      // Saved before the string building below can change errno.
      int code = errno;
      return std::unexpected("failed to read from the operating system's random source: " + os_error_text(code));
    }
    filled += static_cast<std::size_t>(got);
  }
  return {};
}

}  // namespace zarvo
