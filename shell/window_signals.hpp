// The window's GTK signals: they keep the window's state cache and become the
// framework's window events.
#pragma once

#include "shell/core/shell_context.hpp"
#include "shell/core/shell_handle.hpp"
#include "shell/core/window_handle.hpp"

namespace zarvo {

// Main thread: the state cache as GTK sees the new window now.
void fill_window_state(WindowHandle& window, const WindowSpec& spec);

// Main thread: configure, window state, scale change (into the cache and as
// events), focus and blur, close request (with the close rule) and
// destruction.  Destroying the last window asks the loop to end.
void connect_window_signals(const ShellHandle& app, const WindowRef& window);

}  // namespace zarvo
