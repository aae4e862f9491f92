#include "plugins/clipboard/wayland_connection.hpp"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "plugins/clipboard/clipboard_errors.hpp"

namespace zarvo {

namespace {

std::atomic<bool> handed_socket_taken{false};

std::expected<WaylandConnection, std::string> connect_handed_socket(std::string_view value) {
  int fd = -1;
  auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), fd);
  if (error != std::errc() || end != value.data() + value.size() || fd < 0)
    return std::unexpected(std::string(clipboard_error::wayland_socket_unusable));
  const int flags = fcntl(fd, F_GETFD);
  if (flags == -1) return std::unexpected(std::string(clipboard_error::wayland_socket_unusable));
  fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
  WaylandConnection display(wl_display_connect_to_fd(fd));
  if (!display) return std::unexpected(std::string(clipboard_error::wayland_socket_unusable));
  return display;
}

std::expected<WaylandConnection, std::string> connect_named_socket() {
  const char* name = std::getenv("WAYLAND_DISPLAY");
  if (!name) name = "wayland-0";
  std::string path;
  if (name[0] == '/') {
    path = name;
  } else {
    const char* runtime_dir = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime_dir || !*runtime_dir) return std::unexpected(std::string(clipboard_error::wayland_unreachable));
    path = std::string(runtime_dir) + "/" + name;
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof(address.sun_path)) return std::unexpected(std::string(clipboard_error::wayland_unreachable));
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::unexpected(std::string(clipboard_error::wayland_unreachable));
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    close(fd);
    return std::unexpected(std::string(clipboard_error::wayland_unreachable));
  }
  // Takes the descriptor, and closes it on failure.
  WaylandConnection display(wl_display_connect_to_fd(fd));
  if (!display) return std::unexpected(std::string(clipboard_error::wayland_unreachable));
  return display;
}

}  // namespace

std::expected<WaylandConnection, std::string> connect_to_compositor() {
  const char* handed = std::getenv("WAYLAND_SOCKET");
  if (handed && !handed_socket_taken.exchange(true)) return connect_handed_socket(handed);
  return connect_named_socket();
}

}  // namespace zarvo
