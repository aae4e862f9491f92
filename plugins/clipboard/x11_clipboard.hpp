// The X11 clipboard: a connection of its own, an unmapped 1 x 1 window that
// owns CLIPBOARD after a write, and a serving thread that answers other
// programs' requests for the text until the end of the run.
#pragma once

#include <string_view>

#include "plugins/clipboard/clipboard_backend.hpp"

namespace zarvo {

// Connects to the X server of "DISPLAY" (or display_name when given) and
// starts serving.  The error is the page's text.
ClipboardOpening open_x11_clipboard(const char* display_name = nullptr);

// How long the end of the run waits for a clipboard manager to save the text.
inline constexpr int x11_handover_limit_ms = 100;

}  // namespace zarvo
