// Small readers shared by the carriers and the channel fetch: header lookup,
// header-value character rules, decimal u32 and valid UTF-8.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "shell/base/header_list.hpp"

namespace zarvo {

// The first header of that name; names compare without regard to case.
std::optional<std::string_view> find_header(const HeaderList& headers, std::string_view name);

// Visible ASCII, space and tab: what a header value may hold to be read as text.
bool is_visible_header_text(std::string_view value);

// Decimal digits with an optional leading "+", within 0..4,294,967,295.
std::optional<std::uint32_t> parse_decimal_u32(std::string_view text);

// The bytes with every invalid UTF-8 sequence replaced by U+FFFD.
std::string valid_utf8(std::string_view bytes);

}  // namespace zarvo
