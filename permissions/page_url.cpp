#include "permissions/page_url.hpp"

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

#include <glib.h>

namespace zarvo {
namespace {

struct UriUnref {
  void operator()(GUri* uri) const { g_uri_unref(uri); }
};
struct ErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};

std::string lower_ascii(const char* text) { return ascii_lower(text ? text : ""); }

}  // namespace

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(), [](unsigned char c) { return static_cast<char>(g_ascii_tolower(c)); });
  return out;
}

std::optional<int> default_port_of(std::string_view scheme) {
  static constexpr std::array<std::pair<std::string_view, int>, 5> ports{{
      {"ftp", 21}, {"http", 80}, {"https", 443}, {"ws", 80}, {"wss", 443}}};
  for (const auto& [name, port] : ports) {
    if (name == scheme) return port;
  }
  return std::nullopt;
}

std::expected<PageUrl, std::string> PageUrl::parse(std::string_view url) {
  const std::string text(url);
  GError* raw_error = nullptr;
  std::unique_ptr<GUri, UriUnref> uri(
      g_uri_parse(text.c_str(), static_cast<GUriFlags>(G_URI_FLAGS_ENCODED | G_URI_FLAGS_SCHEME_NORMALIZE),
                  &raw_error));
  std::unique_ptr<GError, ErrorFree> error(raw_error);
  if (!uri) return std::unexpected(std::string(error ? error->message : "invalid URL"));

  PageUrl page;
  page.scheme = lower_ascii(g_uri_get_scheme(uri.get()));
  page.host = lower_ascii(g_uri_get_host(uri.get()));
  const auto default_port = default_port_of(page.scheme);
  const int port = g_uri_get_port(uri.get());
  if (port >= 0 && port != default_port) page.port = std::to_string(port);
  page.path = g_uri_get_path(uri.get());
  if (page.path.empty() && default_port) page.path = "/";
  if (const char* query = g_uri_get_query(uri.get())) page.query = query;
  if (const char* fragment = g_uri_get_fragment(uri.get())) page.fragment = fragment;
  return page;
}

}  // namespace zarvo
