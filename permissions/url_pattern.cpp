/*
 * Turns the text of a URL pattern into comparable components and tests page URLs against them.
 * Parsing cuts the text from left to right, so a step relies on the delimiters found before it:
 * scheme, authority, path, search, hash. Protocol, host and port are normalised to the form
 * PageUrl reports, which lets matching be plain comparison. The first unsupported construct ends
 * parsing with an error that quotes the whole pattern.
 */
#include "permissions/url_pattern.hpp"

#include <algorithm>
#include <charconv>

#include <glib.h>

#include "shell/base/ascii_case.hpp"

namespace zarvo {
namespace {

bool is_scheme_char(char c) { return g_ascii_isalnum(c) || c == '+' || c == '-' || c == '.'; }
bool is_host_char(char c) { return g_ascii_isalnum(c) || c == '-' || c == '.' || c == '_'; }

// Characters that stand for themselves both in a URL and in a pattern; the
// pattern syntax's own characters (":*(){}+?\") and percent escapes are not
// among them.
bool is_literal_char(char c) {
  // `%` is absent, so a pattern cannot spell an escape, while PageUrl hands over its path still
  // encoded. An exact path therefore never equals one that contains an escape; after a prefix,
  // escapes are admitted like other text.
  static constexpr std::string_view extra = "-._~!$&',;=@/";
  return g_ascii_isalnum(c) || extra.find(c) != std::string_view::npos;
}

std::string unsupported(std::string_view text, std::string_view why) {
  return "unsupported URL pattern `" + std::string(text) + "`: " + std::string(why);
}

}  // namespace

// Comparison is byte for byte and case-sensitive. A prefix of `/docs/` admits `/docs/` and
// `/docs/a`, but not `/docs`.
bool UrlPattern::Part::matches(std::string_view component) const {
  switch (kind) {
    case Kind::any:
      return true;
    case Kind::exact:
      return component == value;
    case Kind::prefix:
      return component.starts_with(value);
  }
  return false;
}

std::expected<UrlPattern, std::string> UrlPattern::parse(std::string_view text) {
  UrlPattern pattern;
  pattern.text_ = std::string(text);

  // Without a colon, substr(0, npos) yields the whole text, so the npos test below must stay ahead
  // of the substr(colon + 1) that follows it.
  const std::size_t colon = text.find(':');
  const std::string_view protocol = text.substr(0, colon);
  if (colon == std::string_view::npos || protocol.empty() || !g_ascii_isalpha(protocol.front()) ||
      !std::ranges::all_of(protocol, is_scheme_char)) {
    return std::unexpected(unsupported(text, "the protocol must be a plain scheme name"));
  }
  pattern.protocol_ = ascii_lower(protocol);
  std::string_view rest = text.substr(colon + 1);
  if (!rest.starts_with("//")) return std::unexpected(unsupported(text, "only patterns with a host are supported"));
  rest.remove_prefix(2);

  // The min turns npos into the end of the text. `//a.example:8443/docs?x=1#top` gives the
  // authority `a.example:8443` and leaves `/docs?x=1#top`.
  const std::size_t authority_end = std::min(rest.find_first_of("/?#"), rest.size());
  const std::string_view authority = rest.substr(0, authority_end);
  rest.remove_prefix(authority_end);
  if (authority.find('@') != std::string_view::npos) {
    return std::unexpected(unsupported(text, "user names and passwords are not supported"));
  }
  const std::size_t port_colon = authority.find(':');
  const std::string_view host = authority.substr(0, port_colon);
  // A bracketed IPv6 address fails here as well: `[::1]` is cut at its first colon, which leaves
  // `[` as the host.
  if (host.empty() || !std::ranges::all_of(host, is_host_char)) {
    return std::unexpected(unsupported(text, "only a literal host name is supported"));
  }
  pattern.hostname_ = ascii_lower(host);
  if (port_colon != std::string_view::npos) {
    const std::string_view port = authority.substr(port_colon + 1);
    int number = 0;
    const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), number);
    // from_chars accepts a minus sign, so `-1` would pass the other tests without this one.
    const bool digits_only = std::ranges::all_of(port, [](char c) { return c >= '0' && c <= '9'; });
    if (!port.empty() && (!digits_only || ec != std::errc{} || end != port.data() + port.size() || number > 65535)) {
      return std::unexpected(unsupported(text, "the port must be a number up to 65535"));
    }
    // The default port is stored as -1 because PageUrl reports it so: `https` with 443 becomes -1,
    // `http` with 443 stays 443. A scheme without a default yields nullopt, which differs from
    // every number, so its port is kept.
    if (!port.empty() && number != default_port_of(pattern.protocol_)) pattern.port_ = number;
  }

  // A literal, optionally ending in one "*", with nothing else of the pattern
  // syntax in it.
  auto read_part = [&](std::string_view value, std::string_view name) -> std::expected<Part, std::string> {
    if (value.empty() || value == "*") return Part{};
    std::string_view literal = value;
    Part part{Part::Kind::exact, {}};
    // Just one star is taken off; `/a**` leaves `/a*`, which the literal test then refuses.
    if (literal.ends_with('*')) {
      literal.remove_suffix(1);
      part.kind = Part::Kind::prefix;
    }
    if (!std::ranges::all_of(literal, is_literal_char)) {
      return std::unexpected(unsupported(text, "only a literal " + std::string(name) + ", optionally ending in `*`, is supported"));
    }
    part.value = std::string(literal);
    return part;
  };

  const std::size_t path_end = std::min(rest.find_first_of("?#"), rest.size());
  const std::string_view path = rest.substr(0, path_end);
  rest.remove_prefix(path_end);
  if (path.ends_with('*') && rest.starts_with('?')) {
    return std::unexpected(unsupported(text, "a `?` after `*` is a modifier, which is not supported"));
  }
  // The added slash lets one search also find a dot segment at the end: `/a/..` becomes `/a/../`,
  // while `/a/..b` passes.
  if (const std::string padded = std::string(path) + "/";
      padded.find("/./") != std::string::npos || padded.find("/../") != std::string::npos) {
    return std::unexpected(unsupported(text, "dot segments in the path are not supported"));
  }
  auto pathname = read_part(path == "/" ? std::string_view{} : path, "path");
  if (!pathname) return std::unexpected(pathname.error());
  pattern.pathname_ = std::move(*pathname);

  std::string_view search;
  std::string_view hash;
  // For `?x=1#top` the hash starts at 4, so the search is the 3 characters `x=1` and `#top`
  // remains.
  if (rest.starts_with('?')) {
    const std::size_t hash_start = std::min(rest.find('#'), rest.size());
    search = rest.substr(1, hash_start - 1);
    rest.remove_prefix(hash_start);
  }
  if (rest.starts_with('#')) hash = rest.substr(1);
  auto search_part = read_part(search, "search");
  if (!search_part) return std::unexpected(search_part.error());
  auto hash_part = read_part(hash, "hash");
  if (!hash_part) return std::unexpected(hash_part.error());
  pattern.search_ = std::move(*search_part);
  pattern.hash_ = std::move(*hash_part);
  return pattern;
}

bool UrlPattern::matches(const PageUrl& url) const {
  return url.scheme() == protocol_ && url.host() == hostname_ && url.port() == port_ && pathname_.matches(url.path()) &&
         search_.matches(url.query()) && hash_.matches(url.fragment());
}

bool UrlPattern::matches(std::string_view url) const {
  const auto page = PageUrl::parse(url);
  return page && matches(*page);
}

}  // namespace zarvo
