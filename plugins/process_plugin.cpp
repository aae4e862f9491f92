#include "plugins/process_plugin.hpp"

#include <cstdint>

#include "shell/core/call_args.hpp"

namespace zarvo {

namespace {

// restart_on_exit is set and the exit request sent before the answer; the
// page sees null, then the process is replaced.
CommandResult restart(const CommandCall& c) {
  c.app.request_restart();
  return nullptr;
}

CommandResult exit_with_code(const CommandCall& c) {
  auto code = arg<std::int32_t>(c.call, "code");
  if (!code) return std::unexpected(code.error());
  c.app.request_exit(*code);
  return nullptr;
}

}  // namespace

ProcessPlugin::ProcessPlugin()
    : CommandModule("process", {
                                   {"restart", RunsOn::main_thread, restart},
                                   {"exit", RunsOn::main_thread, exit_with_code},
                               }) {}

}  // namespace zarvo
