#include "permissions/page_url.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include <glib.h>

#include "shell/base/ascii_case.hpp"

namespace zarvo {
namespace {

// GLib returns null for a part the URL lacks, and a string_view must not be built from null.
std::string_view view_of(const char* text) { return text ? std::string_view(text) : std::string_view(); }

bool is_c0_or_space(char c) { return static_cast<unsigned char>(c) <= 0x20; }

// Text that a browser reads otherwise than GLib's parser: a browser takes "\"
// for "/" in the address part of http(s) URLs, drops tabs and line breaks
// anywhere, and trims C0 controls and spaces at both ends.  Such a URL is
// refused, never reread.  After the first "?" or "#" a backslash is text to
// a browser, and so is a "%" that starts no escape: a page's own address can
// hold either there.
std::optional<std::string> browser_reading_differs(std::string_view url) {
  if (url.find('\0') != std::string_view::npos) return "URL contains a NUL byte";
  const std::string_view address = url.substr(0, url.find_first_of("?#"));
  if (address.find('\\') != std::string_view::npos || url.find_first_of("\t\n\r") != std::string_view::npos)
    return "URL contains a backslash, tab or line break";
  if (!url.empty() && (is_c0_or_space(url.front()) || is_c0_or_space(url.back())))
    return "URL begins or ends with a control character or space";
  return std::nullopt;
}

// A "%" that starts no escape is text to a browser and an error to GLib's
// parser; written as "%25" it reads as the same text.  A pattern that names
// such a path literally then does not match: that errs towards refusing.
std::string escaped_stray_percents(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    out += text[i];
    if (text[i] == '%' && !(i + 2 < text.size() && g_ascii_isxdigit(text[i + 1]) && g_ascii_isxdigit(text[i + 2])))
      out += "25";
  }
  return out;
}

}  // namespace

// Compares exactly, so the scheme must already be in lower case.
std::optional<int> default_port_of(std::string_view scheme) {
  static constexpr std::array<std::pair<std::string_view, int>, 5> ports{{
      {"ftp", 21}, {"http", 80}, {"https", 443}, {"ws", 80}, {"wss", 443}}};
  for (const auto& [name, port] : ports) {
    if (name == scheme) return port;
  }
  return std::nullopt;
}

// The parser reads a C string: an embedded NUL would cut the URL short.  It
// gets the address part only; the query and the fragment are kept as the
// page's URL writes them, which is how patterns compare them.
std::expected<PageUrl, std::string> PageUrl::parse(std::string_view url) {
  if (auto refused = browser_reading_differs(url)) return std::unexpected(std::move(*refused));
  const std::size_t tail_at = url.find_first_of("?#");
  auto page = parse_c_string(escaped_stray_percents(url.substr(0, tail_at)).c_str(), false);
  if (page && tail_at != std::string_view::npos) page->set_tail(url.substr(tail_at));
  return page;
}

std::expected<PageUrl, std::string> PageUrl::parse(const std::string& url) {
  if (url.find_first_of("?#%") != std::string::npos) return parse(std::string_view(url));
  if (auto refused = browser_reading_differs(url)) return std::unexpected(std::move(*refused));
  return parse_c_string(url.c_str(), false);
}

void PageUrl::set_tail(std::string_view tail) {
  tail_ = std::make_unique<std::string>(tail);
  std::string_view text = *tail_;
  const std::size_t hash = text.find('#');
  if (text.front() == '?') query_ = text.substr(1, hash == std::string_view::npos ? std::string_view::npos : hash - 1);
  if (hash != std::string_view::npos) fragment_ = text.substr(hash + 1);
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
