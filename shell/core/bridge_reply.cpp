#include "shell/core/bridge_reply.hpp"

#include "shell/base/json_text.hpp"

namespace zarvo {

BridgeReply BridgeReply::ok(const nlohmann::json& value) { return {Kind::ok_json, dump_lenient(value), {}}; }

BridgeReply BridgeReply::ok(const nlohmann::ordered_json& value) { return {Kind::ok_json, dump_lenient(value), {}}; }

BridgeReply BridgeReply::error_text(std::string_view message) { return {Kind::error, json_string_literal(message), {}}; }

BridgeReply BridgeReply::error_value(const nlohmann::json& value) { return {Kind::error, dump_lenient(value), {}}; }

BridgeReply BridgeReply::error_value(const nlohmann::ordered_json& value) {
  return {Kind::error, dump_lenient(value), {}};
}

}  // namespace zarvo
