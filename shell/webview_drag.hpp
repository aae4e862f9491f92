// Files dragged onto a view become the window's drag events; the view never
// opens a dropped file itself.
#pragma once

#include <string>
#include <vector>

#include <webkit2/webkit2.h>

#include "shell/core/shell_handle.hpp"

namespace zarvo {

// File paths from a "text/uri-list" selection (non-file URIs are skipped).
std::vector<std::string> paths_from_uris(const char* const* uris);

// Main thread: enter, over, drop and leave go to emit_window_event with
// positions in physical pixels.
void connect_drag_events(WebKitWebView* view, const ShellHandle& app, const std::string& window_label);

}  // namespace zarvo
