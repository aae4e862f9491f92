// A caller's page URL read into the components that URL patterns compare.
#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "shell/base/glib_ptr.hpp"

namespace zarvo {

// The port a scheme uses when a URL names none (http, https, ws, wss, ftp).
std::optional<int> default_port_of(std::string_view scheme);

// The views point into the parsed URL, which the value owns; moving keeps
// them valid.
class PageUrl {
 public:
  // Error: the URL parser's message.  A URL that a browser would read as
  // another one (a backslash before the query, a tab or line break, C0
  // controls or spaces at either end) is refused.  The query and the
  // fragment are taken as written.
  static std::expected<PageUrl, std::string> parse(std::string_view url);
  // The same without copying a text that is already NUL-terminated.
  static std::expected<PageUrl, std::string> parse(const std::string& url);
  static std::expected<PageUrl, std::string> parse(const char* url) { return parse(std::string_view(url)); }
  // The same, but a "%" that starts no escape stays as it is (URIs of
  // requests, whose path the web engine passes on as the page wrote it);
  // only a NUL is refused before parsing.
  static std::expected<PageUrl, std::string> parse_relaxed(std::string_view url);

  std::string_view scheme() const { return scheme_; }      // lower case
  // ASCII lower case, "" when none.
  std::string_view host() const { return host_lowered_ ? std::string_view(lowered_host_) : host_; }
  int port() const { return port_; }                       // -1 for none or the scheme's default
  std::string_view path() const { return path_; }          // still percent-encoded; "/" for an empty path of a scheme with a default port
  std::string_view query() const { return query_; }        // "" when absent
  std::string_view fragment() const { return fragment_; }  // "" when absent
  // "scheme://..." has an authority (whose host may be empty); "a:b" none.
  bool has_authority() const { return has_authority_; }

 private:
  static std::expected<PageUrl, std::string> parse_c_string(const char* url, bool relaxed);
  // The query and the fragment from the text that starts at the first "?"
  // or "#".
  void set_tail(std::string_view tail);

  GUriPtr uri_;
  // Where the query and the fragment point when they were not parsed; on the
  // heap, so that the views survive a move.
  std::unique_ptr<std::string> tail_;
  std::string_view scheme_, host_, path_, query_, fragment_;
  // Only when the URL's host has upper-case letters; a view into it would
  // not survive a move.
  std::string lowered_host_;
  bool host_lowered_ = false;
  int port_ = -1;
  bool has_authority_ = false;
};

}  // namespace zarvo
