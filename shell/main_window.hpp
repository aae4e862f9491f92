// Making a configured window with its web view (main thread, when the run
// starts, before the start-up hook).
#pragma once

#include <expected>
#include <memory>
#include <string>

#include <gtk/gtk.h>

#include "shell/core/shell_context.hpp"
#include "shell/core/shell_handle.hpp"
#include "shell/core/window_handle.hpp"

namespace zarvo {

// Makes the window and its view from spec, registers both under the label and
// announces them.  Returns once the window is shown and the view has started
// loading.  The error is the text after "Failed to setup app: ".
std::expected<void, std::string> create_configured_window(const ShellHandle& app, GtkApplication* gtk_app,
                                                          const WindowSpec& spec);

}  // namespace zarvo
