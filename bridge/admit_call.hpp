// Admission of one page call, for either carrier, on the main thread: the
// caller's origin, the invoke key, the permission decision, the refusal rule,
// then dispatch to the registry entry named in the key.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/bridge_call.hpp"
#include "permissions/permission_table.hpp"
#include "shell/core/reply_slot.hpp"
#include "shell/core/shell_handle.hpp"
#include "shell/core/webview_handle.hpp"

namespace zarvo {

// Local: the framework's own scheme at "localhost" (or below its base URL);
// everything else is remote with its URL.
CallOrigin classify_caller(std::string_view page_url);

// A key split at "plugin:" and "|": plug-in keys have a plug-in and a command
// name; any other key names a command of the application itself.
struct SplitKey {
  bool plugin_key = false;
  std::string plugin;   // plug-in keys only
  std::string command;  // plug-in keys: the piece after "|" ("" without one)
};
SplitKey split_command_key(std::string_view key);

// Whether a refused decision ends the call with "Command {} not allowed by ACL".
bool refusal_applies(std::string_view key, bool plugin_key, const CallOrigin& origin, bool check_local_app_commands);

// Equal length and bytes, compared without early exit.
bool invoke_key_matches(std::string_view presented, std::string_view expected);

// The permission decision as admission asks it; the default asks the
// application's PermissionTable under its lock.
using CallDecider = std::function<std::optional<std::vector<CommandGrant>>(
    std::string_view key, std::string_view window_label, std::string_view webview_label, const CallOrigin& origin)>;

// What became of a call: admitted (answered now or later through way_back),
// or dropped for a wrong invoke key, when it is never answered and the
// carrier must keep its request open.
enum class CallAdmission { admitted, wrong_key };

// Checks and dispatches the call; way_back receives exactly one reply unless
// the presented key is wrong (then nothing is answered).
CallAdmission admit_call(ShellHandle& app, const WebviewRef& view, BridgeCall call, ReplySlot::Deliver way_back);
CallAdmission admit_call(ShellHandle& app, const WebviewRef& view, BridgeCall call, ReplySlot::Deliver way_back,
                         const CallDecider& decide);

}  // namespace zarvo
