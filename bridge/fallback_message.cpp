#include "bridge/fallback_message.hpp"

#include <limits>

#include "shell/base/json_text.hpp"
#include "shell/core/reply_scripts.hpp"

namespace zarvo {

namespace {

using json = nlohmann::json;

std::string missing(std::string_view field) { return "missing field `" + std::string(field) + "`"; }

std::string wrong_type(std::string_view field, const json& value, std::string_view expected) {
  return "invalid type for `" + std::string(field) + "`: " + value.type_name() + ", expected " + std::string(expected);
}

// The pointer leads into object, so it holds only while object lives unchanged. A field that is
// present but null counts as found, which lets a null payload through.
std::expected<const json*, std::string> required(const json& object, std::string_view field) {
  auto it = object.find(field);
  if (it == object.end()) return std::unexpected(missing(field));
  return &*it;
}

std::expected<std::uint32_t, std::string> read_u32(const json& object, std::string_view field) {
  auto value = required(object, field);
  if (!value) return std::unexpected(value.error());
  const json& v = **value;
  if (v.is_number_unsigned() && v.get<std::uint64_t>() <= std::numeric_limits<std::uint32_t>::max())
    return static_cast<std::uint32_t>(v.get<std::uint64_t>());
  // Handles a non-negative value stored as signed. 4294967295 passes the test above, while
  // 4294967296 fails both, as do -1 and 1.0.
  if (v.is_number_integer() && v.get<std::int64_t>() >= 0 &&
      v.get<std::int64_t>() <= std::int64_t{std::numeric_limits<std::uint32_t>::max()})
    return static_cast<std::uint32_t>(v.get<std::int64_t>());
  return std::unexpected(wrong_type(field, v, "an unsigned 32-bit integer"));
}

std::expected<std::string, std::string> read_text(const json& object, std::string_view field) {
  auto value = required(object, field);
  if (!value) return std::unexpected(value.error());
  if (!(*value)->is_string()) return std::unexpected(wrong_type(field, **value, "a string"));
  return (*value)->get<std::string>();
}

}  // namespace

std::expected<FallbackCall, std::string> read_fallback_message(std::string_view text, std::string page_url) {
  auto parsed = parse_page_json(text);
  if (!parsed) return std::unexpected(std::move(parsed.error()));
  json& message = *parsed;
  if (!message.is_object()) return std::unexpected("invalid type: " + std::string(message.type_name()) + ", expected an object");

  FallbackCall out;
  BridgeCall& call = out.call;
  auto cmd = read_text(message, "cmd");
  if (!cmd) return std::unexpected(cmd.error());
  call.key = std::move(*cmd);
  auto callback = read_u32(message, "callback");
  if (!callback) return std::unexpected(callback.error());
  call.callback_id = *callback;
  auto error = read_u32(message, "error");
  if (!error) return std::unexpected(error.error());
  call.error_id = *error;
  auto payload = required(message, "payload");
  if (!payload) return std::unexpected(payload.error());
  call.body = **payload;

  // Options, headers and the blocked flag may each be missing or null, which leaves the headers
  // empty and the flag false; a value of another type refuses the whole message.
  if (auto options = message.find("options"); options != message.end() && !options->is_null()) {
    if (!options->is_object()) return std::unexpected(wrong_type("options", *options, "an object"));
    if (auto headers = options->find("headers"); headers != options->end() && !headers->is_null()) {
      if (!headers->is_object()) return std::unexpected(wrong_type("headers", *headers, "an object"));
      for (const auto& [name, value] : headers->items()) {
        if (!value.is_string()) return std::unexpected(wrong_type(name, value, "a string"));
        call.headers.emplace_back(name, value.get<std::string>());
      }
    }
    if (auto blocked = options->find("customProtocolIpcBlocked"); blocked != options->end() && !blocked->is_null()) {
      if (!blocked->is_boolean()) return std::unexpected(wrong_type("customProtocolIpcBlocked", *blocked, "a boolean"));
      out.custom_protocol_ipc_blocked = blocked->get<bool>();
    }
  }

  auto key = read_text(message, "__ZARVO_INVOKE_KEY__");
  if (!key) return std::unexpected(key.error());
  call.presented_key = std::move(*key);
  // Comes from the caller and not from the message, so the page's text cannot choose it.
  call.page_url = std::move(page_url);
  return out;
}

std::string fallback_error_script(std::string_view reader_message) {
  return console_error_script("JSON error: " + std::string(reader_message));
}

FallbackDelivery plan_fallback_delivery(const BridgeCall& call, bool blocked, BridgeReply reply) {
  FallbackDelivery out;
  bool may_use_channel = !blocked && call.key != channel_fetch_key;
  switch (reply.kind) {
    case BridgeReply::Kind::error:
      out.script = run_callback_script(call.error_id, json_script_value(reply.json));
      break;
    case BridgeReply::Kind::ok_bytes:
      if (may_use_channel) {
        out.channel_body = std::move(reply);
        out.channel_callback_id = call.callback_id;
      } else {
        out.script = run_callback_script(call.callback_id, json_script_value(byte_array_json(reply.bytes)));
      }
      break;
    case BridgeReply::Kind::ok_json: {
      bool container = !reply.json.empty() && (reply.json.front() == '{' || reply.json.front() == '[');
      if (may_use_channel && container) {
        out.channel_body = std::move(reply);
        out.channel_callback_id = call.callback_id;
      } else {
        out.script = run_callback_script(call.callback_id, json_script_value(reply.json));
      }
      break;
    }
  }
  return out;
}

}  // namespace zarvo
