/*
 * Drives read_scheme_request with hand-built requests and checks which side of its variant comes
 * back: a finished SchemeAnswer or a BridgeCall for the command layer. Most requests start from
 * good_headers() and change a header through with() or without(), so a result can be traced to
 * that change. The flag passed beside the request says whether the view was found. The way back,
 * from BridgeReply to answer, goes through scheme_reply_answer, and parse_decimal_u32 is also
 * tested directly. The tests share no state and can run in any order.
 */
#include "bridge/scheme_request.hpp"

#include <gtest/gtest.h>

#include "shell/base/header_text.hpp"
#include "shell/base/json_text.hpp"

namespace zarvo {
namespace {

// Copies by iterator, so a zero byte in a body does not cut the text short.
std::string text_of(const Bytes& b) { return std::string(b.begin(), b.end()); }
Bytes bytes_of(std::string_view s) { return Bytes(s.begin(), s.end()); }

// With a found view and a readable JSON body these read as a call. The two ids differ, 12 and 13,
// so that swapping them would show.
HeaderList good_headers() {
  return {{"Content-Type", "application/json"},
          {"Zarvo-Invoke-Key", "key"},
          {"Origin", "https://app.example"},
          {"Zarvo-Callback", "12"},
          {"Zarvo-Error", "13"}};
}

// Takes the list by value, so the caller's copy stays whole. Names are compared with exact case:
// "content-type" would not remove "Content-Type".
HeaderList without(HeaderList headers, std::string_view name) {
  std::erase_if(headers, [&](const auto& h) { return h.first == name; });
  return headers;
}

// Replaces the first entry of that name in place and appends only when there is none, so no
// request ends up with the header twice and an unclear winner.
HeaderList with(HeaderList headers, std::string_view name, std::string value) {
  for (auto& h : headers)
    if (h.first == name) {
      // The value is moved from here, so the return has to follow at once; going on to the append
      // below would add an emptied string.
      h.second = std::move(value);
      return headers;
    }
  headers.emplace_back(std::string(name), std::move(value));
  return headers;
}

// Checked on refusals as well as replies: a browser hides a cross-origin answer from the page
// without the first header, and hides Zarvo-Response without the second.
void expect_access_control(const HeaderList& headers) {
  EXPECT_EQ(find_header(headers, "Access-Control-Allow-Origin"), "*");
  EXPECT_EQ(find_header(headers, "Access-Control-Expose-Headers"), "Zarvo-Response");
}

// ASSERT macros need a void function, so this one records the failure with EXPECT and returns an
// empty answer. The caller's checks then fail normally instead of std::get throwing.
SchemeAnswer answer_of(std::variant<SchemeAnswer, BridgeCall> reading) {
  EXPECT_TRUE(std::holds_alternative<SchemeAnswer>(reading));
  if (auto* answer = std::get_if<SchemeAnswer>(&reading)) return *answer;
  return {};
}

TEST(SchemeRequest, OptionsIsAnsweredEmptyWithEveryHeaderAllowed) {
  // No headers and no view: a preflight must be answered before either is looked at.
  auto answer = answer_of(read_scheme_request({"OPTIONS", "ipc://localhost/x", {}, {}}, false));
  EXPECT_EQ(answer.status, 200u);
  EXPECT_TRUE(answer.body.empty());
  EXPECT_EQ(find_header(answer.headers, "Access-Control-Allow-Headers"), "*");
  expect_access_control(answer.headers);
}

TEST(SchemeRequest, OtherMethodsGet405) {
  // Lower-case "post" is in the list because method names are case-sensitive. View and headers are
  // good, so only the method can cause the refusal.
  for (std::string method : {"GET", "PUT", "DELETE", "post"}) {
    auto answer = answer_of(read_scheme_request({method, "ipc://localhost/x", good_headers(), {}}, true));
    EXPECT_EQ(answer.status, 405u) << method;
    EXPECT_EQ(text_of(answer.body), "only POST and OPTIONS are allowed");
    EXPECT_EQ(find_header(answer.headers, "Content-Type"), "text/plain");
    expect_access_control(answer.headers);
  }
}

struct FailureCase {
  const char* name;
  HeaderList headers;
  std::string body;
  bool view_found;
  std::string expected;
};

// Each row breaks one thing, or several to show which check comes first.
std::vector<FailureCase> failure_cases() {
  // The rows with several faults fix the order view, content type, key, origin, and callback
  // before error. 65536 and 4294967296 are each one past the largest port and the largest u32. The
  // accented host is valid UTF-8 and still refused, so header text is narrower than UTF-8.
  return {
      {"no view", good_headers(), "{}", false, "failed to acquire webview reference"},
      {"no view before bad headers", {}, "", false, "failed to acquire webview reference"},
      {"unparsable content type", with(good_headers(), "Content-Type", "json"), "{}", true, "unknown content type"},
      {"content type before key", with(without(good_headers(), "Zarvo-Invoke-Key"), "Content-Type", "a/"), "{}", true,
       "unknown content type"},
      {"missing key", without(good_headers(), "Zarvo-Invoke-Key"), "{}", true, "missing Zarvo-Invoke-Key header"},
      {"key before origin", without(without(good_headers(), "Zarvo-Invoke-Key"), "Origin"), "{}", true,
       "missing Zarvo-Invoke-Key header"},
      {"key not text", with(good_headers(), "Zarvo-Invoke-Key", "k\x01y"), "{}", true,
       "Zarvo invoke key header value must be a string"},
      {"missing origin", without(good_headers(), "Origin"), "{}", true, "missing Origin header"},
      {"origin not text", with(good_headers(), "Origin", "https://\xc3\xa9.example"), "{}", true,
       "Origin header value must be a string"},
      {"opaque origin", with(good_headers(), "Origin", "null"), "{}", true, "Origin header is not a valid URL"},
      {"origin without host", with(good_headers(), "Origin", "https://"), "{}", true,
       "Origin header is not a valid URL"},
      {"origin port out of range", with(good_headers(), "Origin", "https://app.example:65536"), "{}", true,
       "Origin header is not a valid URL"},
      {"origin with a blank host", with(good_headers(), "Origin", "https://a b"), "{}", true,
       "Origin header is not a valid URL"},
      {"missing callback", without(good_headers(), "Zarvo-Callback"), "{}", true, "missing Zarvo-Callback header"},
      {"callback not text", with(good_headers(), "Zarvo-Callback", "1\x7f"), "{}", true,
       "Zarvo callback header value must be a string"},
      {"callback with a letter", with(good_headers(), "Zarvo-Callback", "12a"), "{}", true,
       "Zarvo callback header value must be a numeric string"},
      {"callback above u32", with(good_headers(), "Zarvo-Callback", "4294967296"), "{}", true,
       "Zarvo callback header value must be a numeric string"},
      {"negative callback", with(good_headers(), "Zarvo-Callback", "-1"), "{}", true,
       "Zarvo callback header value must be a numeric string"},
      {"missing error", without(good_headers(), "Zarvo-Error"), "{}", true, "missing Zarvo-Error header"},
      {"error not text", with(good_headers(), "Zarvo-Error", "\x02"), "{}", true,
       "Zarvo error header value must be a string"},
      {"error not a number", with(good_headers(), "Zarvo-Error", ""), "{}", true,
       "Zarvo error header value must be a numeric string"},
      {"callback before error", without(without(good_headers(), "Zarvo-Error"), "Zarvo-Callback"), "{}", true,
       "missing Zarvo-Callback header"},
      {"text body", with(good_headers(), "Content-Type", "text/plain"), "hi", true,
       "content type text/plain is not implemented"},
  };
}

TEST(SchemeRequest, UnreadablePostsGet500WithTheReason) {
  for (const auto& row : failure_cases()) {
    auto reading = read_scheme_request({"POST", "ipc://localhost/plugin%3Aa%7Cb", row.headers, bytes_of(row.body)},
                                       row.view_found);
    // Stops the whole test at the first row that reads as a call, because the std::get below would
    // throw on it; rows after it are then not run.
    ASSERT_TRUE(std::holds_alternative<SchemeAnswer>(reading)) << row.name;
    const auto& answer = std::get<SchemeAnswer>(reading);
    EXPECT_EQ(answer.status, 500u) << row.name;
    EXPECT_EQ(text_of(answer.body), row.expected) << row.name;
    EXPECT_EQ(find_header(answer.headers, "Content-Type"), "text/plain") << row.name;
    expect_access_control(answer.headers);
  }
}

TEST(SchemeRequest, JsonThatDoesNotParseGivesTheReadersMessage) {
  auto answer = answer_of(read_scheme_request({"POST", "ipc://localhost/k", good_headers(), bytes_of("{\"a\":")}, true));
  EXPECT_EQ(answer.status, 500u);
  // Only a fragment is matched, as the rest of the wording belongs to the JSON library.
  EXPECT_NE(text_of(answer.body).find("parse error"), std::string::npos) << text_of(answer.body);
  // The library starts its messages with a bracketed exception id; the answer must carry the
  // message without it.
  EXPECT_EQ(text_of(answer.body).find("[json.exception"), std::string::npos);
}

// Nesting that would recurse once per level when the body is copied or
// written out is refused with the reader's message; up to the limit it reads.
TEST(SchemeRequest, JsonNestedBeyondTheLimitIsRefused) {
  const std::size_t limit = json_nesting_limit;
  // The inner "[]" adds one level to the limit. Were the limit 3, the text would be "[[[[]]]]":
  // the fourth bracket is the first too many and sits at byte 4, counted from 1, hence limit + 1
  // in the message.
  auto deep = answer_of(read_scheme_request(
      {"POST", "ipc://localhost/k", good_headers(), bytes_of(std::string(limit, '[') + "[]" + std::string(limit, ']'))},
      true));
  EXPECT_EQ(deep.status, 500u);
  EXPECT_EQ(text_of(deep.body), "recursion limit exceeded at byte " + std::to_string(limit + 1));
  // Brackets inside strings, escaped quotes among them, are text.
  std::string nested = std::string(limit - 1, '[') + R"({"s":"\"[[[[{{{{"})" + std::string(limit - 1, ']');
  // limit - 1 arrays around one object come to exactly the limit. The eight brackets in the string
  // would push it over if they were counted, which would happen if the escaped quote were taken
  // for the string's end.
  auto reading = read_scheme_request({"POST", "ipc://localhost/k", good_headers(), bytes_of(nested)}, true);
  ASSERT_TRUE(std::holds_alternative<BridgeCall>(reading));
  EXPECT_EQ(std::get<nlohmann::json>(std::get<BridgeCall>(reading).body), nlohmann::json::parse(nested));
}

TEST(SchemeRequest, ReadsTheCall) {
  auto headers = with(good_headers(), "X-Extra", "1");
  // The escapes decode to ':' and '|', and the query must not reach the key.
  auto reading = read_scheme_request(
      {"POST", "ipc://localhost/plugin%3Awindow%7Cshow?ignored=1", headers, bytes_of(R"({"label":"main"})")}, true);
  ASSERT_TRUE(std::holds_alternative<BridgeCall>(reading));
  const auto& call = std::get<BridgeCall>(reading);
  EXPECT_EQ(call.key, "plugin:window|show");
  EXPECT_EQ(call.callback_id, 12u);
  EXPECT_EQ(call.error_id, 13u);
  EXPECT_EQ(call.page_url, "https://app.example");
  EXPECT_EQ(call.presented_key, "key");
  EXPECT_EQ(std::get<nlohmann::json>(call.body), nlohmann::json({{"label", "main"}}));
  // The list is handed on whole and in order, with the unknown X-Extra and also the headers
  // already read into fields.
  EXPECT_EQ(call.headers, headers);
}

TEST(SchemeRequest, BodyFollowsTheContentType) {
  struct Row {
    std::optional<std::string> content_type;
    std::string body;
    BridgeBody expected;
  };
  // No content type means raw bytes, while an empty JSON body means an empty object. Case and
  // parameters of the type are ignored. In the last row "xy" is not JSON, so getting bytes back
  // proves the type was dropped rather than refused.
  const std::vector<Row> rows{
      {std::nullopt, "\x01\x02", Bytes{1, 2}},
      {"application/octet-stream", "raw", bytes_of("raw")},
      {"application/json", "", nlohmann::json::object()},
      {"application/json", "[1,2]", nlohmann::json::array({1, 2})},
      {"Application/JSON; charset=utf-8", "7", nlohmann::json(7)},
      // A value that is not header text counts as absent.
      {"application/json\x01", "xy", bytes_of("xy")},
  };
  for (const auto& row : rows) {
    auto headers = without(good_headers(), "Content-Type");
    // The lower-case name is deliberate: if the lookup minded case, the JSON rows would come back
    // as bytes.
    if (row.content_type) headers.emplace_back("content-type", *row.content_type);
    auto reading = read_scheme_request({"POST", "ipc://localhost/k", headers, bytes_of(row.body)}, true);
    ASSERT_TRUE(std::holds_alternative<BridgeCall>(reading)) << row.body;
    EXPECT_EQ(std::get<BridgeCall>(reading).body, row.expected) << row.body;
  }
}

TEST(SchemeRequest, OriginsOfEveryValidFormBecomeThePageUrl) {
  // The origin is checked but passed on unchanged: "App.Example" keeps its capitals and "%61"
  // stays escaped. 65535 is the highest port accepted.
  for (std::string origin : {"zarvo://localhost", "https://App.Example:8443", "http://127.0.0.1:47443",
                             "https://app.example:65535", "x1+.-://h", "https://[::1]:8443", "https://%61.example"}) {
    auto reading = read_scheme_request({"POST", "ipc://localhost/k", with(good_headers(), "Origin", origin), {}}, true);
    ASSERT_TRUE(std::holds_alternative<BridgeCall>(reading)) << origin;
    EXPECT_EQ(std::get<BridgeCall>(reading).page_url, origin);
  }
}

TEST(SchemeRequest, KeyPathIsDecodedWithInvalidUtf8Replaced) {
  struct Row {
    std::string uri, key;
  };
  // The key is the path without its leading slash, query or fragment. %FF decodes to a byte that
  // is not UTF-8 and becomes U+FFFD, the bytes EF BF BD; a '%' without two hex digits after it
  // stays as written.
  const std::vector<Row> rows{
      {"ipc://localhost/plugin%3Atray%7Cnew", "plugin:tray|new"},
      {"ipc://localhost/plugin:event|listen#frag", "plugin:event|listen"},
      {"ipc://localhost/%FFok", "\xEF\xBF\xBDok"},
      {"ipc://localhost/100%", "100%"},
      {"ipc://localhost/", ""},
      {"ipc://localhost", ""},
      // Escapes in either case, of reserved and unreserved characters alike.
      {"ipc://localhost/%41%7c%2F", "A|/"},
      {"ipc://localhost/a|b:c@d!$&'()*+,;=-._~", "a|b:c@d!$&'()*+,;=-._~"},
      // Dot segments, written or escaped, are removed like the parser does.
      {"ipc://localhost/..", ""},
      {"ipc://localhost/%2e%2E", ""},
      {"ipc://localhost/a%2e", "a."},
      {"ipc://localhost/a/../b", "b"},
      {"ipc://localhost/k?x=1", "k"},
  };
  for (const auto& row : rows) {
    auto reading = read_scheme_request({"POST", row.uri, good_headers(), {}}, true);
    ASSERT_TRUE(std::holds_alternative<BridgeCall>(reading)) << row.uri;
    EXPECT_EQ(std::get<BridgeCall>(reading).key, row.key) << row.uri;
  }
}

TEST(SchemeRequest, RepliesBecomeStatus200Answers) {
  struct Row {
    BridgeReply reply;
    std::string response, content_type, body;
  };
  // An error travels as a JSON string, quotes included. The raw body gives its length explicitly,
  // since a plain literal would end at its leading zero byte.
  const std::vector<Row> rows{
      {BridgeReply::ok(nlohmann::json({{"a", 1}})), "ok", "application/json", R"({"a":1})"},
      {BridgeReply::ok_raw(Bytes{0, 1}), "ok", "application/octet-stream", std::string("\x00\x01", 2)},
      {BridgeReply::error_text("Command plugin:window|close not allowed by ACL"), "error", "application/json",
       R"("Command plugin:window|close not allowed by ACL")"},
  };
  for (const auto& row : rows) {
    auto answer = scheme_reply_answer(row.reply);
    // Errors are 200 as well: the page tells them apart by Zarvo-Response, not by status.
    EXPECT_EQ(answer.status, 200u);
    EXPECT_EQ(find_header(answer.headers, "Zarvo-Response"), row.response);
    EXPECT_EQ(find_header(answer.headers, "Content-Type"), row.content_type);
    EXPECT_EQ(text_of(answer.body), row.body);
    expect_access_control(answer.headers);
  }
}

TEST(HeaderText, DecimalU32) {
  struct Row {
    std::string text;
    std::optional<std::uint32_t> value;
  };
  // One leading plus is allowed, but a sign alone, a minus or a space is not. The long row of
  // zeros shows that overflow is judged by value, not by digit count.
  const std::vector<Row> rows{{"0", 0u},           {"+7", 7u},         {"4294967295", 4294967295u},
                              {"4294967296", {}},  {"", {}},           {"+", {}},
                              {"-1", {}},          {"7a", {}},         {" 7", {}},
                              {"00000000000000000000012", 12u}};
  // Comparing optionals keeps "no value" distinct from 0.
  for (const auto& row : rows) EXPECT_EQ(parse_decimal_u32(row.text), row.value) << row.text;
}

}  // namespace
}  // namespace zarvo
