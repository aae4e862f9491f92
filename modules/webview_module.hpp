// The web-view module "webview": the application's web views, and a web
// view's position and size in its window.
#pragma once

#include <memory>

#include "shell/core/module.hpp"

namespace zarvo {

std::shared_ptr<Module> make_webview_module();

}  // namespace zarvo
