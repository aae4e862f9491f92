// The event module "event": listen, unlisten, emit, emit_to.
#pragma once

#include <memory>

#include "shell/core/module.hpp"

namespace zarvo {

std::shared_ptr<Module> make_event_module();

}  // namespace zarvo
