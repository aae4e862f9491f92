#include "permissions/page_url.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include <glib.h>

#include "shell/base/ascii_case.hpp"

namespace zarvo {
namespace {

std::string_view view_of(const char* text) { return text ? std::string_view(text) : std::string_view(); }

bool is_c0_or_space(char c) { return static_cast<unsigned char>(c) <= 0x20; }

// Text that a browser reads otherwise than GLib's parser: a browser takes "\"
// for "/" in http(s) URLs, drops tabs and line breaks anywhere, and trims C0
// controls and spaces at both ends.  Such a URL is refused, never reread.
std::optional<std::string> browser_reading_differs(std::string_view url) {
  if (url.find('\0') != std::string_view::npos) return "URL contains a NUL byte";
  if (url.find_first_of("\\\t\n\r") != std::string_view::npos)
    return "URL contains a backslash, tab or line break";
  if (!url.empty() && (is_c0_or_space(url.front()) || is_c0_or_space(url.back())))
    return "URL begins or ends with a control character or space";
  return std::nullopt;
}

}  // namespace

std::optional<int> default_port_of(std::string_view scheme) {
  static constexpr std::array<std::pair<std::string_view, int>, 5> ports{{
      {"ftp", 21}, {"http", 80}, {"https", 443}, {"ws", 80}, {"wss", 443}}};
  for (const auto& [name, port] : ports) {
    if (name == scheme) return port;
  }
  return std::nullopt;
}

// The parser reads a C string: an embedded NUL would cut the URL short.
std::expected<PageUrl, std::string> PageUrl::parse(std::string_view url) {
  if (auto refused = browser_reading_differs(url)) return std::unexpected(std::move(*refused));
  return parse_c_string(std::string(url).c_str(), false);
}

std::expected<PageUrl, std::string> PageUrl::parse(const std::string& url) {
  if (auto refused = browser_reading_differs(url)) return std::unexpected(std::move(*refused));
  return parse_c_string(url.c_str(), false);
}

std::expected<PageUrl, std::string> PageUrl::parse_relaxed(std::string_view url) {
  if (url.find('\0') != std::string_view::npos) return std::unexpected(std::string("URL contains a NUL byte"));
  return parse_c_string(std::string(url).c_str(), true);
}

std::expected<PageUrl, std::string> PageUrl::parse_c_string(const char* url, bool relaxed) {
  GError* raw_error = nullptr;
  PageUrl page;
  auto flags = G_URI_FLAGS_ENCODED | G_URI_FLAGS_SCHEME_NORMALIZE;
  if (relaxed) flags = flags | G_URI_FLAGS_PARSE_RELAXED;
  page.uri_.reset(g_uri_parse(url, static_cast<GUriFlags>(flags), &raw_error));
  GErrorPtr error(raw_error);
  if (!page.uri_) return std::unexpected(std::string(error ? error->message : "invalid URL"));

  GUri* uri = page.uri_.get();
  page.scheme_ = view_of(g_uri_get_scheme(uri));  // the parser gives it in lower case
  page.has_authority_ = g_uri_get_host(uri) != nullptr;
  page.host_ = view_of(g_uri_get_host(uri));
  if (std::ranges::any_of(page.host_, [](char c) { return c >= 'A' && c <= 'Z'; })) {
    page.lowered_host_ = ascii_lower(page.host_);
    page.host_lowered_ = true;
  }
  const auto default_port = default_port_of(page.scheme_);
  const int port = g_uri_get_port(uri);
  page.port_ = port >= 0 && port != default_port ? port : -1;
  page.path_ = view_of(g_uri_get_path(uri));
  if (page.path_.empty() && default_port) page.path_ = "/";
  page.query_ = view_of(g_uri_get_query(uri));
  page.fragment_ = view_of(g_uri_get_fragment(uri));
  return page;
}

}  // namespace zarvo
