// The window's painted background and its icon.
#pragma once

#include <string>

#include <gtk/gtk.h>

#include "shell/core/shell_context.hpp"

namespace zarvo {

// "window { background-color: rgba(R,G,B,A); }" with A the alpha over 255.
std::string background_css(Rgba8 color);

// Adds the background at application priority, replacing the provider added
// before, if any.  Main thread.
void apply_background(GtkWindow* window, Rgba8 color);

// The icon as a pixel buffer: RGB with alpha, 8 bits, rows of 4 × width.
void apply_window_icon(GtkWindow* window, const AppIcon& icon);

}  // namespace zarvo
