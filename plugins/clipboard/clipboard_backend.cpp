#include "plugins/clipboard/clipboard_backend.hpp"

#include <cstdlib>

#include "plugins/clipboard/wayland_clipboard.hpp"
#include "plugins/clipboard/x11_clipboard.hpp"

namespace zarvo {

ClipboardOpening open_desktop_clipboard() {
  // A compositor without data-control is no error: X11 (Xwayland) serves.
  if (std::getenv("WAYLAND_DISPLAY")) {
    if (auto wayland = open_wayland_clipboard()) return wayland;
  }
  return open_x11_clipboard();
}

}  // namespace zarvo
