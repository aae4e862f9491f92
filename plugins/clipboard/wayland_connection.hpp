// Connecting to the Wayland compositor in libwayland's order, without its
// change to the environment: the socket handed over in "WAYLAND_SOCKET"
// (once per process: the descriptor serves one connection), else the socket
// that "WAYLAND_DISPLAY" names ("wayland-0" when unset), relative to
// "XDG_RUNTIME_DIR" unless it is an absolute path.
#pragma once

#include <expected>
#include <memory>
#include <string>

#include <wayland-client.h>

namespace zarvo {

struct WaylandDisconnect {
  void operator()(wl_display* display) const { wl_display_disconnect(display); }
};
using WaylandConnection = std::unique_ptr<wl_display, WaylandDisconnect>;

// The error is the page's detail text.
std::expected<WaylandConnection, std::string> connect_to_compositor();

}  // namespace zarvo
