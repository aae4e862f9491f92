// A caller's page URL read into the components that URL patterns compare.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace zarvo {

// ASCII letters in lower case, every other byte unchanged.
std::string ascii_lower(std::string_view text);

// The port a scheme uses when a URL names none (http, https, ws, wss, ftp).
std::optional<int> default_port_of(std::string_view scheme);

struct PageUrl {
  std::string scheme;    // lower case
  std::string host;      // ASCII lower case ("" when the URL has none)
  std::string port;      // "" for none or the scheme's default port
  std::string path;      // still percent-encoded; "/" for an empty path of a scheme with a default port
  std::string query;     // "" when absent
  std::string fragment;  // "" when absent

  // Error: the URL parser's message.
  static std::expected<PageUrl, std::string> parse(std::string_view url);
};

}  // namespace zarvo
