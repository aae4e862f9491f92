// ASCII letter case, whatever the locale: URL schemes and hosts, header
// names and media types compare this way.
#pragma once

#include <string>
#include <string_view>

namespace zarvo {

constexpr char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// ASCII letters in lower case, every other byte unchanged.
std::string ascii_lower(std::string_view text);

bool ascii_iequals(std::string_view a, std::string_view b);

}  // namespace zarvo
