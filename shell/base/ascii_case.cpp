/*
 * Folds and compares text byte by byte through the header's single-character ascii_lower.
 */
#include "shell/base/ascii_case.hpp"

#include <algorithm>

namespace zarvo {

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

bool ascii_iequals(std::string_view a, std::string_view b) {
  // std::equal gets no end for b, so equal sizes must be established first.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

}  // namespace zarvo
