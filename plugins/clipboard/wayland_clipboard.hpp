// The Wayland clipboard through a data-control protocol ("ext-data-control",
// else "wlr-data-control"): no keyboard focus needed, every seat at once.
// Each write connects anew and serves its text from a thread of its own until
// other clients have replaced it on every seat.
#pragma once

#include "plugins/clipboard/clipboard_backend.hpp"

namespace zarvo {

// Connects and checks that the compositor offers a seat and a data-control
// manager.  The error says why not (the caller falls back to X11).
ClipboardOpening open_wayland_clipboard();

}  // namespace zarvo
