// The built-in modules, in registration order: path, event, window, webview,
// app, resources, image, menu.
#pragma once

#include <memory>
#include <vector>

#include "shell/core/module.hpp"

namespace zarvo {

std::vector<std::shared_ptr<Module>> make_builtin_modules();

}  // namespace zarvo
