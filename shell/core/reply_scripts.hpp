// The scripts that carry answers and channel messages into a page.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "shell/core/bridge_reply.hpp"

namespace zarvo {

inline constexpr std::string_view channel_fetch_key = "plugin:__ZARVO_CHANNEL__|fetch";
inline constexpr std::string_view channel_id_header = "Zarvo-Channel-Id";

// Below these sizes a channel body goes into the evaluated script itself.
inline constexpr std::size_t channel_inline_bytes_limit = 1024;
inline constexpr std::size_t channel_inline_json_limit = 8192;

// Above this size a JSON object or array answer is written as JSON.parse('...').
inline constexpr std::size_t json_parse_form_threshold = 10240;
inline constexpr std::size_t json_parse_form_max = 1073741822;

// "window.__ZARVO_INTERNALS__.runCallback(<id>, <value>)".
std::string run_callback_script(std::uint32_t callback_id, std::string_view value);

// The bytes as a JSON array of their values: "[1,2,3]".
std::string byte_array_json(std::span<const std::uint8_t> bytes);

// A JSON text as a script value: the text itself, or the JSON.parse form for a
// large object or array.
std::string json_script_value(std::string_view json_text);

// Whether a channel body goes into the script (raw under 1,024 bytes, JSON
// under 8,192) rather than through the queue.
bool channel_body_fits_script(const BridgeReply& body);

// Callback channel: the body in the script, or the fetch of a stored body.
std::string callback_channel_inline_script(std::uint32_t callback_id, const BridgeReply& body);
std::string callback_channel_fetch_script(std::uint32_t channel_id, std::uint32_t callback_id);

// Page channel: one indexed message, inline or fetched, and the end message.
std::string page_channel_inline_script(std::uint32_t callback_id, const BridgeReply& body, std::uint64_t index);
std::string page_channel_fetch_script(std::uint32_t channel_id, std::uint32_t callback_id, std::uint64_t index);
std::string page_channel_end_script(std::uint32_t callback_id, std::uint64_t count);

// "console.error(<JSON string>)".
std::string console_error_script(std::string_view message);

}  // namespace zarvo
