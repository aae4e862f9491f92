// The process plug-in "process": "restart" (and "exit", which is not
// granted), both answered on the main thread at once.
#pragma once

#include "shell/core/command_module.hpp"

namespace zarvo {

class ProcessPlugin : public CommandModule {
 public:
  ProcessPlugin();
};

}  // namespace zarvo
