#include "bridge/bridge_types.hpp"

namespace zarvo {

namespace {
// Texts that reach a page may carry invalid UTF-8 from outside; never throw.
std::string dump_lenient(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}
}  // namespace

BridgeReply BridgeReply::ok(const nlohmann::json& value) { return {Kind::ok_json, dump_lenient(value), {}}; }

BridgeReply BridgeReply::error_text(std::string_view message) {
  return {Kind::error, dump_lenient(nlohmann::json(std::string(message))), {}};
}

BridgeReply BridgeReply::error_value(const nlohmann::json& value) {
  return {Kind::error, dump_lenient(value), {}};
}

}  // namespace zarvo
