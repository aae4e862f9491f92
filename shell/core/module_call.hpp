// What a registry entry's command handler receives for one admitted call.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "permissions/command_grant.hpp"
#include "shell/base/bytes.hpp"
#include "shell/base/header_list.hpp"
#include "shell/core/reply_slot.hpp"
#include "shell/core/webview_handle.hpp"

namespace zarvo {

// A call's body: a JSON value, or raw bytes.
using BridgeBody = std::variant<nlohmann::json, Bytes>;

struct ModuleCall {
  WebviewRef view;
  std::string command;
  BridgeBody body;
  HeaderList headers;
  std::optional<std::vector<CommandGrant>> grants;  // none when the decision refused
  ReplySlotPtr reply;
  std::uint64_t document = 0;  // view's document that made the call (WebviewHandle::document)

  // Where the call's later messages (channels) may go.
  PageDocument caller() const { return {view, document}; }
};

}  // namespace zarvo
