#include "updater/url_text.hpp"

#include <algorithm>
#include <memory>

#include <curl/curl.h>
#include <glib.h>

#include "shell/base/ascii_case.hpp"
#include "shell/base/glib_ptr.hpp"
#include "shell/base/percent_encoding.hpp"

namespace zarvo {
namespace {


// Which characters a component may not hold literally; C0 controls, space
// and non-ASCII bytes never may.
enum class Component { path, query, fragment };

// The percent sign is in none of these sets, so text that is already encoded stays as it is: "%20"
// does not become "%2520".
bool must_encode(unsigned char c, Component where) {
  if (c <= 0x20 || c >= 0x7F) return true;
  switch (where) {
    case Component::path: return c == '"' || c == '<' || c == '>' || c == '`' || c == '{' || c == '}';
    case Component::query: return c == '"' || c == '<' || c == '>' || c == '\'';
    case Component::fragment: return c == '"' || c == '<' || c == '>' || c == '`';
  }
  return false;
}

void append_encoded(std::string& out, std::string_view part, Component where) {
  append_percent_encoded(out, part, [where](unsigned char c) { return must_encode(c, where); });
}

// Only the host is case-insensitive: user information keeps its case.
std::string authority_with_lower_host(std::string_view authority) {
  const auto at = authority.rfind('@');
  const std::size_t host_at = at == std::string_view::npos ? 0 : at + 1;
  return std::string(authority.substr(0, host_at)) + ascii_lower(authority.substr(host_at));
}

bool is_control(unsigned char c) { return c < 0x20 || c == 0x7F; }

}  // namespace

UpdateResult<AbsoluteUrl> parse_absolute_url(std::string_view text) {
  // libcurl reads the text only up to a NUL, and a browser drops tabs and
  // line breaks: a URL with a control character anywhere would be fetched
  // from elsewhere than it says.
  if (std::ranges::any_of(text, [](char c) { return is_control(static_cast<unsigned char>(c)); }))
    return update_error("URL contains a control character");
  // Leading and trailing spaces are not part of a URL.
  auto not_space = [](unsigned char c) { return c != ' '; };
  auto first = std::find_if(text.begin(), text.end(), not_space);
  auto last = std::find_if(text.rbegin(), text.rend(), not_space).base();
  std::string_view trimmed = first < last ? std::string_view(first, last) : std::string_view{};

  auto colon = trimmed.find(':');
  if (colon == std::string_view::npos || colon == 0) return update_error("relative URL without a base");
  std::string scheme = ascii_lower(trimmed.substr(0, colon));
  if (!std::all_of(scheme.begin(), scheme.end(), [](char c) { return g_ascii_isalnum(c) || c == '+' || c == '-' || c == '.'; }) ||
      !g_ascii_isalpha(scheme[0]))
    return update_error("relative URL without a base");
  std::string_view rest = trimmed.substr(colon + 1);
  if (!rest.starts_with("//") || rest.size() == 2 || rest[2] == '/') return update_error("empty host");

  // The authority ends at the first "/", "?" or "#".
  std::string_view after_slashes = rest.substr(2);
  auto auth_end = after_slashes.find_first_of("/?#");
  std::string_view authority = after_slashes.substr(0, auth_end);
  std::string_view tail = auth_end == std::string_view::npos ? std::string_view{} : after_slashes.substr(auth_end);
  if (authority.find_first_of(" <>\"`{}\\^|") != std::string_view::npos) return update_error("invalid international domain name");

  std::string written = scheme + "://" + authority_with_lower_host(authority);
  auto query_at = tail.find_first_of("?#");
  std::string_view path = tail.substr(0, query_at);
  if (path.empty()) path = "/";
  append_encoded(written, path, Component::path);
  if (query_at != std::string_view::npos) {
    std::string_view qf = tail.substr(query_at);
    auto hash = qf.find('#');
    if (qf[0] == '?') {
      written += '?';
      append_encoded(written, qf.substr(1, hash == std::string_view::npos ? std::string_view::npos : hash - 1), Component::query);
    }
    if (hash != std::string_view::npos) {
      written += '#';
      append_encoded(written, qf.substr(hash + 1), Component::fragment);
    }
  }

  // libcurl has the last word on whether the authority (host, port, user
  // information) is well formed.
  std::unique_ptr<CURLU, CFree<curl_url_cleanup>> url(curl_url());
  if (!url) return update_error("out of memory while parsing a URL");
  if (auto rc = curl_url_set(url.get(), CURLUPART_URL, written.c_str(), CURLU_NON_SUPPORT_SCHEME); rc != CURLUE_OK)
    return update_error(curl_url_strerror(rc));
  char* host_raw = nullptr;
  if (auto rc = curl_url_get(url.get(), CURLUPART_HOST, &host_raw, 0); rc != CURLUE_OK)
    return update_error(curl_url_strerror(rc));
  std::unique_ptr<char, CFree<curl_free>> host(host_raw);
  if (!host || !*host) return update_error("empty host");
  return AbsoluteUrl{written, scheme, host.get()};
}

}  // namespace zarvo
