// A registry entry whose commands are a command table: the usual shape of a
// built-in module or plug-in.  Hooks (set-up, run events, page loads, a
// page-initialisation script) are overridden as for any Module.
#pragma once

#include <string>
#include <string_view>

#include "shell/core/command_table.hpp"
#include "shell/core/module.hpp"

namespace zarvo {

class CommandModule : public Module {
 public:
  CommandModule(std::string name, CommandTable commands) : name_(std::move(name)), commands_(std::move(commands)) {}

  std::string_view name() const override { return name_; }
  bool handle(ShellHandle& app, ModuleCall& call) override { return commands_.dispatch(app, call); }

 private:
  std::string name_;
  CommandTable commands_;
};

}  // namespace zarvo
