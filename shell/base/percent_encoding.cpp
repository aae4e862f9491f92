/*
 * Decodes percent escapes in a single pass, so decoded output is never decoded again: "%2541"
 * becomes "%41".
 */
#include "shell/base/percent_encoding.hpp"

#include <glib.h>

namespace zarvo {

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // i + 2 must be a valid index, so a trailing "%4" is copied literally.
    if (text[i] == '%' && i + 2 < text.size() && g_ascii_isxdigit(text[i + 1]) && g_ascii_isxdigit(text[i + 2])) {
      out.push_back(static_cast<char>(g_ascii_xdigit_value(text[i + 1]) * 16 + g_ascii_xdigit_value(text[i + 2])));
      i += 2;
      continue;
    }
    out.push_back(text[i]);
  }
  return out;
}

}  // namespace zarvo
