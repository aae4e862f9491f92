// The application module ("app"): the application's identity and package
// kind, fixed for the run, on the main thread.
#pragma once

#include <memory>

#include "shell/core/module.hpp"

namespace zarvo {

// The framework's version as pages read it.
inline constexpr const char* framework_version = "2.11.5";

std::shared_ptr<Module> make_app_module();

}  // namespace zarvo
