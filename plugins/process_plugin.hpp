// The process plug-in "process": "restart" (and "exit", which is not granted).
#pragma once

#include "shell/module.hpp"

namespace zarvo {

class ProcessPlugin : public Module {
 public:
  std::string_view name() const override { return "process"; }
  // Main thread: answered at once.
  bool handle(ShellHandle& app, ModuleCall& call) override;
};

}  // namespace zarvo
