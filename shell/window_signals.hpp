// The window's GTK signals as the framework's window events.
#pragma once

#include <string>

#include <gtk/gtk.h>

#include "shell/shell_handle.hpp"

namespace zarvo {

// Main thread: resize, move, focus, blur, scale change, close request (with
// the close rule) and destruction.  Destroying the last window asks the loop
// to end.
void connect_window_signals(GtkWindow* window, const ShellHandle& app, const std::string& label);

}  // namespace zarvo
