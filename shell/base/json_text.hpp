// JSON as text, both ways: writing values that may carry invalid UTF-8 from
// outside without throwing, and reading JSON that comes from outside (the
// reader's message for a failure, without the library's
// "[json.exception.<kind>.<id>] " prefix, and a parse that refuses nesting
// beyond a fixed depth).
#pragma once

#include <cstddef>
#include <exception>
#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace zarvo {

// Arrays and objects nested deeper than this are refused: copying or writing
// out such a value recurses once per level, and a page could otherwise
// exhaust the stack with a few megabytes of brackets.
inline constexpr std::size_t json_nesting_limit = 128;

// Compact JSON text; invalid UTF-8 in strings becomes U+FFFD instead of an
// exception.
std::string dump_lenient(const nlohmann::json& value);
std::string dump_lenient(const nlohmann::ordered_json& value);

// The text as a JSON string literal (which is also a script string literal).
std::string json_string_literal(std::string_view text);

std::string json_reader_message(const std::exception& e);

// The one reader of JSON from outside (pages, servers, files).  The error is
// the reader's message; "recursion limit exceeded at byte <n>" (n counted
// from 1) when the text nests deeper than json_nesting_limit.  The callback,
// when given, sees the parser's events as nlohmann's own parse does.
std::expected<nlohmann::json, std::string> parse_outside_json(std::string_view text,
                                                              const nlohmann::json::parser_callback_t& callback = nullptr);

// JSON from a page.
inline std::expected<nlohmann::json, std::string> parse_page_json(std::string_view text) {
  return parse_outside_json(text);
}

}  // namespace zarvo
