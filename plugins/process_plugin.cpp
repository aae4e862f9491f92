#include "plugins/process_plugin.hpp"

#include "shell/shell_handle.hpp"

namespace zarvo {

bool ProcessPlugin::handle(ShellHandle& app, ModuleCall& call) {
  if (call.command != "restart") return false;
  // restart_on_exit is set and the exit request sent before the answer; the
  // page sees null and then the process is replaced.
  app.request_restart();
  call.reply->answer(BridgeReply::ok(nullptr));
  return true;
}

}  // namespace zarvo
