#include "bridge/scheme_request.hpp"

#include <algorithm>
#include <optional>

#include <glib.h>

#include "permissions/page_url.hpp"
#include "shell/base/ascii_case.hpp"
#include "shell/base/header_text.hpp"
#include "shell/base/json_text.hpp"
#include "shell/base/percent_encoding.hpp"

namespace zarvo {

namespace {

using json = nlohmann::json;

// The token characters of HTTP. The tests are spelled out for ASCII, so the process locale cannot
// change the result.
bool is_tchar(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// Gives the index just past the token. A result equal to `at` means there was no token, which is
// how callers detect an empty name or value.
std::size_t token_end(std::string_view s, std::size_t at) {
  while (at < s.size() && is_tchar(s[at])) ++at;
  return at;
}

std::size_t skip_space(std::string_view s, std::size_t at) {
  while (at < s.size() && (s[at] == ' ' || s[at] == '\t')) ++at;
  return at;
}

// "type/subtype" with optional parameters; gives the bare media type in
// lower case.  Parameters (a character set, say) are read and set aside.
std::optional<std::string> media_type_essence(std::string_view text) {
  std::size_t type_end = token_end(text, 0);
  if (type_end == 0 || type_end >= text.size() || text[type_end] != '/') return std::nullopt;
  std::size_t sub_end = token_end(text, type_end + 1);
  if (sub_end == type_end + 1) return std::nullopt;
  std::string essence = ascii_lower(text.substr(0, sub_end));
  std::size_t at = sub_end;
  while (true) {
    at = skip_space(text, at);
    if (at == text.size()) return essence;
    if (text[at] != ';') return std::nullopt;
    at = skip_space(text, at + 1);
    if (at == text.size()) return essence;
    std::size_t name_end = token_end(text, at);
    if (name_end == at || name_end >= text.size() || text[name_end] != '=') return std::nullopt;
    at = name_end + 1;
    if (at < text.size() && text[at] == '"') {
      ++at;
      while (at < text.size() && text[at] != '"') at += (text[at] == '\\') ? 2 : 1;
      if (at >= text.size()) return std::nullopt;
      ++at;
    } else {
      std::size_t value_end = token_end(text, at);
      if (value_end == at) return std::nullopt;
      at = value_end;
    }
  }
}

// The key is the request path without its "/", the query left out.
std::string_view key_path(const PageUrl& uri) {
  std::string_view path = uri.path();
  if (!path.empty()) path.remove_prefix(1);
  return path;
}

// The transport's URI is "ipc://localhost/" and one encoded path segment,
// which the URL parser hands back as it is, or with escapes of unreserved
// characters undone (the same key once decoded): read directly, every call
// is spared a parse.  Anything else (a query or fragment, more segments, a
// dot segment, a "%" that starts no escape) is left to the parser.
std::optional<std::string> plain_key(std::string_view uri) {
  constexpr std::string_view prefix = "ipc://localhost/";
  if (!uri.starts_with(prefix)) return std::nullopt;
  std::string_view segment = uri.substr(prefix.size());
  for (std::size_t i = 0; i < segment.size(); ++i) {
    char c = segment[i];
    if (g_ascii_isalnum(c) || std::string_view("-._~!$&'()*+,;=:@|").find(c) != std::string_view::npos) continue;
    if (c == '%' && i + 2 < segment.size() && g_ascii_isxdigit(segment[i + 1]) && g_ascii_isxdigit(segment[i + 2])) {
      i += 2;
      continue;
    }
    return std::nullopt;
  }
  std::string key = percent_decode(segment);
  if (key == "." || key == "..") return std::nullopt;
  return key;
}

// "scheme://host" or "scheme://host:port" with a plain host name, the form
// in which a web engine writes the Origin of a page: valid without a parse.
bool is_plain_origin(std::string_view text) {
  std::size_t at = 0;
  if (text.empty() || !g_ascii_isalpha(text[0])) return false;
  while (at < text.size() && (g_ascii_isalnum(text[at]) || text[at] == '+' || text[at] == '-' || text[at] == '.')) ++at;
  if (text.substr(at, 3) != "://") return false;
  at += 3;
  std::size_t host_start = at;
  while (at < text.size() && (g_ascii_isalnum(text[at]) || text[at] == '-' || text[at] == '.')) ++at;
  if (at == host_start) return false;
  if (at == text.size()) return true;
  if (text[at] != ':') return false;
  std::string_view port = text.substr(at + 1);
  // Up to four digits is always a valid port; longer ones go to the parser.
  if (port.empty() || port.size() > 4) return false;
  return std::ranges::all_of(port, [](char c) { return g_ascii_isdigit(c); });
}

// A URL that names an authority needs a host; GLib's parser takes blanks in
// a host, which no URL has.
bool is_origin_url(std::string_view text) {
  if (is_plain_origin(text)) return true;
  if (text.find_first_of(" \t") != std::string_view::npos) return false;
  auto url = PageUrl::parse(text);
  return url && (!url->has_authority() || !url->host().empty());
}

// The page's fetch is cross-origin to this scheme, and script can read a custom response header
// only if it is exposed. Without the second line the page could not tell "ok" from "error".
void add_access_control(HeaderList& headers) {
  headers.emplace_back("Access-Control-Allow-Origin", "*");
  headers.emplace_back("Access-Control-Expose-Headers", "Zarvo-Response");
}

// Carries the access headers too, so that the page can read the reason of a failure and not just
// see a blocked fetch.
SchemeAnswer plain_text(unsigned status, std::string_view text) {
  SchemeAnswer answer;
  answer.status = status;
  answer.headers.emplace_back("Content-Type", "text/plain");
  add_access_control(answer.headers);
  answer.body.assign(text.begin(), text.end());
  return answer;
}

// One set of failure texts per required header, so that the lookups below can be shared.
struct HeaderTexts {
  const char* missing;
  const char* not_text;
  // Origin uses this one for its URL check; it is null for the invoke key, which is never passed
  // to header_id.
  const char* not_number;  // for the numeric ones
};

constexpr HeaderTexts invoke_key_texts{"missing Zarvo-Invoke-Key header", "Zarvo invoke key header value must be a string",
                                       nullptr};
constexpr HeaderTexts origin_texts{"missing Origin header", "Origin header value must be a string",
                                   "Origin header is not a valid URL"};
constexpr HeaderTexts callback_texts{"missing Zarvo-Callback header", "Zarvo callback header value must be a string",
                                     "Zarvo callback header value must be a numeric string"};
constexpr HeaderTexts error_texts{"missing Zarvo-Error header", "Zarvo error header value must be a string",
                                  "Zarvo error header value must be a numeric string"};

// The header as text, or the failure text.
std::variant<std::string_view, const char*> header_text(const HeaderList& headers, std::string_view name,
                                                        const HeaderTexts& texts) {
  auto value = find_header(headers, name);
  if (!value) return texts.missing;
  if (!is_visible_header_text(*value)) return texts.not_text;
  return *value;
}

// Builds on header_text and passes its failure on unchanged. Text that parse_decimal_u32 does not
// accept gives not_number.
std::variant<std::uint32_t, const char*> header_id(const HeaderList& headers, std::string_view name,
                                                   const HeaderTexts& texts) {
  auto text = header_text(headers, name, texts);
  if (auto* failure = std::get_if<const char*>(&text)) return *failure;
  auto id = parse_decimal_u32(std::get<std::string_view>(text));
  if (!id) return texts.not_number;
  return *id;
}

}  // namespace

std::variant<SchemeAnswer, BridgeCall> read_scheme_request(SchemeRequest request, bool view_found) {
  if (request.method == "OPTIONS") {
    SchemeAnswer answer;
    answer.headers.emplace_back("Access-Control-Allow-Headers", "*");
    add_access_control(answer.headers);
    return answer;
  }
  if (request.method != "POST") return plain_text(405, "only POST and OPTIONS are allowed");

  if (!view_found) return scheme_failure_answer("failed to acquire webview reference");

  BridgeCall call;
  // The web engine hands over the URI it requested; one it could not have
  // made gives the empty key, which no grant holds.
  if (auto key = plain_key(request.uri))
    call.key = valid_utf8(*key);
  else if (auto uri = PageUrl::parse_relaxed(request.uri))
    call.key = valid_utf8(percent_decode(key_path(*uri)));

  std::string media_type = "application/octet-stream";
  if (auto type = find_header(request.headers, "Content-Type"); type && is_visible_header_text(*type)) {
    auto essence = media_type_essence(*type);
    if (!essence) return scheme_failure_answer("unknown content type");
    media_type = *essence;
  }

  auto key = header_text(request.headers, "Zarvo-Invoke-Key", invoke_key_texts);
  if (auto* failure = std::get_if<const char*>(&key)) return scheme_failure_answer(*failure);
  call.presented_key = std::string(std::get<std::string_view>(key));

  auto origin = header_text(request.headers, "Origin", origin_texts);
  if (auto* failure = std::get_if<const char*>(&origin)) return scheme_failure_answer(*failure);
  if (!is_origin_url(std::get<std::string_view>(origin))) return scheme_failure_answer(origin_texts.not_number);
  call.page_url = std::string(std::get<std::string_view>(origin));

  auto callback = header_id(request.headers, "Zarvo-Callback", callback_texts);
  if (auto* failure = std::get_if<const char*>(&callback)) return scheme_failure_answer(*failure);
  call.callback_id = std::get<std::uint32_t>(callback);

  auto error = header_id(request.headers, "Zarvo-Error", error_texts);
  if (auto* failure = std::get_if<const char*>(&error)) return scheme_failure_answer(*failure);
  call.error_id = std::get<std::uint32_t>(error);

  if (media_type == "application/octet-stream") {
    call.body = std::move(request.body);
  } else if (media_type == "application/json") {
    if (request.body.empty()) {
      call.body = json::object();
    } else {
      auto parsed = parse_page_json(
          std::string_view(reinterpret_cast<const char*>(request.body.data()), request.body.size()));
      if (!parsed) return scheme_failure_answer(parsed.error());
      call.body = std::move(*parsed);
    }
  } else {
    return scheme_failure_answer("content type " + media_type + " is not implemented");
  }

  call.headers = std::move(request.headers);
  return call;
}

SchemeAnswer scheme_reply_answer(BridgeReply reply) {
  SchemeAnswer answer;
  // An error reply still has status 200; the page learns the outcome from "Zarvo-Response". Status
  // 500 is left to requests that could not be carried out as calls.
  bool ok = reply.kind != BridgeReply::Kind::error;
  answer.headers.emplace_back("Zarvo-Response", ok ? "ok" : "error");
  answer.headers.emplace_back("Content-Type",
                              reply.kind == BridgeReply::Kind::ok_bytes ? "application/octet-stream" : "application/json");
  add_access_control(answer.headers);
  if (reply.kind == BridgeReply::Kind::ok_bytes)
    answer.body = std::move(reply.bytes);
  else
    answer.body.assign(reply.json.begin(), reply.json.end());
  return answer;
}

SchemeAnswer scheme_failure_answer(std::string_view reason) { return plain_text(500, reason); }

}  // namespace zarvo
