// The path module ("path"): base directories of the application and the
// path operations, on the main thread.
#pragma once

#include <memory>

#include "shell/core/module.hpp"

namespace zarvo {

std::shared_ptr<Module> make_path_module();

}  // namespace zarvo
