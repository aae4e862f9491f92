// Percent-encoding: "%" and two upper-case hexadecimal digits per byte.
#pragma once

#include <string>
#include <string_view>

namespace zarvo {

// Appends text to out, each byte for which must_encode(byte) holds as "%XX".
template <class Predicate>
void append_percent_encoded(std::string& out, std::string_view text, Predicate must_encode) {
  static constexpr char hex[] = "0123456789ABCDEF";
  for (unsigned char c : text) {
    if (must_encode(c)) {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 0xF];
    } else {
      out += static_cast<char>(c);
    }
  }
}

template <class Predicate>
std::string percent_encoded(std::string_view text, Predicate must_encode) {
  std::string out;
  out.reserve(text.size());
  append_percent_encoded(out, text, must_encode);
  return out;
}

// "%XX" escapes decoded; a "%" not followed by two hexadecimal digits stays
// as it is.
std::string percent_decode(std::string_view text);

}  // namespace zarvo
