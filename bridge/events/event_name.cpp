#include "bridge/events/event_name.hpp"

#include <cstdint>
#include <limits>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace zarvo {

namespace {

bool is_name_character(UChar32 c) {
  if (c == '-' || c == '/' || c == ':' || c == '_') return true;
  if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) return true;
  switch (u_charType(c)) {
    case U_DECIMAL_DIGIT_NUMBER:
    case U_LETTER_NUMBER:
    case U_OTHER_NUMBER:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool is_valid_event_name(std::string_view name) {
  // ICU's UTF-8 walker indexes with int32_t.
  if (name.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return false;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(name.data());
  const auto length = static_cast<std::int32_t>(name.size());
  std::int32_t i = 0;
  while (i < length) {
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    if (c < 0 || !is_name_character(c)) return false;
  }
  return true;
}

std::string event_name_error(std::string_view name) {
  std::string text = "only alphanumeric, '-', '/', ':', '_' permitted for event names: ";
  text.append(name);
  return text;
}

std::expected<void, std::string> check_event_name(std::string_view name) {
  if (is_valid_event_name(name)) return {};
  return std::unexpected(event_name_error(name));
}

}  // namespace zarvo
