// URL patterns of remote execution contexts, for the subset the permission
// data uses: a plain scheme, a literal host, an optional port, a literal path
// that may end in "*", and a search and hash that are literal or "*".
// Anything else is refused when the pattern is parsed, never widened.
//
// Components the text leaves out match anything; a host without a port admits
// only the scheme's default port; an absent or empty search or hash, and an
// absent or empty path or the path "/", match anything.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "permissions/page_url.hpp"

namespace zarvo {

class UrlPattern {
 public:
  // Error: why the text is outside the supported syntax, naming the text.
  static std::expected<UrlPattern, std::string> parse(std::string_view text);

  bool matches(const PageUrl& url) const;
  // A URL that does not parse matches no pattern.
  bool matches(std::string_view url) const;

  const std::string& text() const { return text_; }

 private:
  // One compared component: anything, an exact text, or a literal prefix
  // followed by "*".
  struct Part {
    enum class Kind { any, exact, prefix } kind = Kind::any;
    std::string value;
    bool matches(std::string_view component) const;
  };

  std::string text_;
  std::string protocol_;
  std::string hostname_;
  int port_ = -1;  // -1 admits only no port or the default port
  Part pathname_;
  Part search_;
  Part hash_;
};

}  // namespace zarvo
