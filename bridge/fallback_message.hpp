// The script-message carrier without the web engine: reading one message
// posted to the handler "ipc", and planning how an answer goes back.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/bridge_call.hpp"
#include "shell/core/bridge_reply.hpp"

namespace zarvo {

struct FallbackCall {
  BridgeCall call;
  bool custom_protocol_ipc_blocked = false;
};

// page_url: the URL of the view's committed document.  The error is the
// JSON reader's message (the view shows it as "JSON error: ...").
std::expected<FallbackCall, std::string> read_fallback_message(std::string_view text, std::string page_url);

// What the view does for an unreadable message.
std::string fallback_error_script(std::string_view reader_message);

// How one reply reaches the page: a script to evaluate, or a body for the
// callback channel bound to channel_callback_id.
struct FallbackDelivery {
  std::optional<std::string> script;
  std::optional<BridgeReply> channel_body;
  std::uint32_t channel_callback_id = 0;
};

FallbackDelivery plan_fallback_delivery(const BridgeCall& call, bool custom_protocol_ipc_blocked, BridgeReply reply);

}  // namespace zarvo
