// The window module "window": queries of a page's window (geometry, state,
// title, theme, monitors, pointer) and the few actions pages are granted
// (show, unminimize, focus, maximize toggle, launcher badge).  Its
// page-initialisation script is the drag-region script.
#pragma once

#include <memory>

#include "modules/display_monitors.hpp"
#include "shell/core/module.hpp"

namespace zarvo {

std::shared_ptr<Module> make_window_module(std::shared_ptr<const DisplayMonitors> display = gdk_display_monitors());

}  // namespace zarvo
