// The resources module ("resources"): "close" lets a page release a native
// object it made, on the main thread.
#pragma once

#include <memory>

#include "shell/core/module.hpp"

namespace zarvo {

std::shared_ptr<Module> make_resources_module();

}  // namespace zarvo
