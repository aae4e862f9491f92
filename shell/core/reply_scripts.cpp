#include "shell/core/reply_scripts.hpp"

#include <nlohmann/json.hpp>

namespace zarvo {

namespace {

std::string bytes_value(const BridgeReply& body) {
  return "new Uint8Array(" + byte_array_json(body.bytes) + ").buffer";
}

std::string fetch_call(std::uint32_t channel_id) {
  std::string out = "window.__ZARVO_INTERNALS__.invoke('";
  out.append(channel_fetch_key);
  out.append("', null, { headers: { '");
  out.append(channel_id_header);
  out.append("': '");
  out.append(std::to_string(channel_id));
  out.append("' } })");
  return out;
}

}  // namespace

std::string run_callback_script(std::uint32_t callback_id, std::string_view value) {
  std::string out = "window.__ZARVO_INTERNALS__.runCallback(";
  out.append(std::to_string(callback_id));
  out.append(", ");
  out.append(value);
  out.append(")");
  return out;
}

std::string byte_array_json(std::span<const std::uint8_t> bytes) {
  std::string out;
  out.reserve(bytes.size() * 4 + 2);
  out.push_back('[');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i) out.push_back(',');
    out.append(std::to_string(bytes[i]));
  }
  out.push_back(']');
  return out;
}

std::string json_script_value(std::string_view json_text) {
  bool container = !json_text.empty() && (json_text.front() == '{' || json_text.front() == '[');
  if (!container || json_text.size() <= json_parse_form_threshold) return std::string(json_text);
  std::size_t escaped_size = json_text.size();
  for (char c : json_text)
    if (c == '\\' || c == '\'') ++escaped_size;
  // Too large for the engine's string length: the text itself still works.
  if (escaped_size >= json_parse_form_max) return std::string(json_text);
  std::string out = "JSON.parse('";
  out.reserve(escaped_size + 14);
  for (char c : json_text) {
    if (c == '\\' || c == '\'') out.push_back('\\');
    out.push_back(c);
  }
  out.append("')");
  return out;
}

bool channel_body_fits_script(const BridgeReply& body) {
  if (body.kind == BridgeReply::Kind::ok_bytes) return body.bytes.size() < channel_inline_bytes_limit;
  return body.json.size() < channel_inline_json_limit;
}

std::string callback_channel_inline_script(std::uint32_t callback_id, const BridgeReply& body) {
  return run_callback_script(callback_id, body.kind == BridgeReply::Kind::ok_bytes ? bytes_value(body) : body.json);
}

std::string callback_channel_fetch_script(std::uint32_t channel_id, std::uint32_t callback_id) {
  return fetch_call(channel_id) + ".then((response) => window.__ZARVO_INTERNALS__.runCallback(" +
         std::to_string(callback_id) + ", response)).catch(console.error)";
}

std::string page_channel_inline_script(std::uint32_t callback_id, const BridgeReply& body, std::uint64_t index) {
  std::string message = body.kind == BridgeReply::Kind::ok_bytes ? bytes_value(body) : body.json;
  return run_callback_script(callback_id, "{ message: " + message + ", index: " + std::to_string(index) + " }");
}

std::string page_channel_fetch_script(std::uint32_t channel_id, std::uint32_t callback_id, std::uint64_t index) {
  return fetch_call(channel_id) + ".then((response) => window.__ZARVO_INTERNALS__.runCallback(" +
         std::to_string(callback_id) + ", { message: response, index: " + std::to_string(index) +
         " })).catch(console.error)";
}

std::string page_channel_end_script(std::uint32_t callback_id, std::uint64_t count) {
  return run_callback_script(callback_id, "{ end: true, index: " + std::to_string(count) + " }");
}

std::string console_error_script(std::string_view message) {
  return "console.error(" +
         nlohmann::json(std::string(message)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + ")";
}

}  // namespace zarvo
