#include "plugins/process_plugin.hpp"

#include <cstdint>

#include "bridge/call_args.hpp"
#include "shell/shell_handle.hpp"

namespace zarvo {

bool ProcessPlugin::handle(ShellHandle& app, ModuleCall& call) {
  if (call.command == "restart") {
    // restart_on_exit is set and the exit request sent before the answer;
    // the page sees null, then the process is replaced.
    app.request_restart();
    call.reply->answer(BridgeReply::ok(nullptr));
    return true;
  }
  if (call.command == "exit") {
    auto code = arg<std::int32_t>(call, "code");
    if (!code) {
      call.reply->answer(BridgeReply::error_text(code.error()));
      return true;
    }
    app.request_exit(*code);
    call.reply->answer(BridgeReply::ok(nullptr));
    return true;
  }
  return false;
}

}  // namespace zarvo
