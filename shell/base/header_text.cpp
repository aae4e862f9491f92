/*
 * Reads header values and turns outside bytes into text without throwing on malformed input:
 * lookups and number parsing answer with an empty optional, and invalid UTF-8 is replaced.
 */
#include "shell/base/header_text.hpp"

#include <glib.h>

#include "shell/base/ascii_case.hpp"
#include "shell/base/glib_ptr.hpp"

namespace zarvo {

std::optional<std::string_view> find_header(const HeaderList& headers, std::string_view name) {
  // The returned view points into the list's own string, so it lasts only while that list is
  // unchanged.
  for (const auto& [n, v] : headers)
    if (ascii_iequals(n, name)) return std::string_view(v);
  return std::nullopt;
}

bool is_visible_header_text(std::string_view value) {
  for (unsigned char c : value)
    if (!(c == '\t' || (c >= 0x20 && c < 0x7F))) return false;
  return true;
}

std::optional<std::uint32_t> parse_decimal_u32(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // Checking after each digit keeps value * 10 + 9 well inside 64 bits, however long the text.
    // "4294967296" fails at its tenth digit, when 429496729 * 10 + 6 passes the limit.
    if (value > 0xFFFFFFFFull) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

std::string valid_utf8(std::string_view bytes) {
  // GLib counts NUL as invalid when a length is given; it is valid UTF-8.
  std::string out;
  out.reserve(bytes.size());
  std::size_t start = 0;
  // start may equal the size: for "a" followed by NUL, the second round handles an empty piece and
  // leaves through the break.
  while (start <= bytes.size()) {
    std::size_t nul = bytes.find('\0', start);
    std::size_t end = nul == std::string_view::npos ? bytes.size() : nul;
    auto piece = bytes.substr(start, end - start);
    if (g_utf8_validate(piece.data(), static_cast<gssize>(piece.size()), nullptr)) {
      out.append(piece);
    } else {
      GCharPtr fixed(g_utf8_make_valid(piece.data(), static_cast<gssize>(piece.size())));
      out.append(fixed.get());
    }
    if (nul == std::string_view::npos) break;
    out.push_back('\0');
    start = nul + 1;
  }
  return out;
}

}  // namespace zarvo
