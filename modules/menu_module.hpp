// The menu module ("menu"): native menus that pages build, show as a
// window's or the application's menu bar or as a context menu, and whose
// clicks reach the page through the channel given for each item.
#pragma once

#include <memory>

#include "shell/core/module.hpp"

namespace zarvo {

std::shared_ptr<Module> make_menu_module();

}  // namespace zarvo
