/*
 * Covers the fallback carrier, where a page's call arrives as a JSON text message instead of a
 * scheme request. The first half parses such messages into a call and checks that unreadable ones
 * are refused with a reason. The second half plans the way back: given the call, the page's
 * blocked flag and the reply, the answer becomes either a finished script or a body for the
 * callback channel. The last test covers how JSON is written into those scripts once it gets long.
 */
#include "bridge/fallback_message.hpp"

#include <gtest/gtest.h>

#include "shell/base/json_text.hpp"
#include "shell/core/reply_scripts.hpp"

namespace zarvo {
namespace {

using json = nlohmann::json;

// A complete, valid message that the tests alter one field at a time. The error id is the largest
// u32, so reading it also checks the upper bound.
json good_message() {
  return {{"cmd", "plugin:app|version"},
          {"callback", 1},
          {"error", 4294967295u},
          {"payload", {{"a", 1}}},
          {"options", {{"headers", {{"X-One", "1"}}}, {"customProtocolIpcBlocked", true}}},
          {"__ZARVO_INVOKE_KEY__", "key"}};
}

// The names change on the way: cmd becomes the call's key, and the invoke key becomes
// presented_key. The page address comes from the second argument, not from the message, so a page
// cannot state it in the text.
TEST(FallbackMessage, ReadsEveryField) {
  auto read = read_fallback_message(good_message().dump(), "https://app.example/page");
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->call.key, "plugin:app|version");
  EXPECT_EQ(read->call.callback_id, 1u);
  EXPECT_EQ(read->call.error_id, 4294967295u);
  EXPECT_EQ(std::get<json>(read->call.body), json({{"a", 1}}));
  EXPECT_EQ(read->call.headers, (HeaderList{{"X-One", "1"}}));
  EXPECT_EQ(read->call.presented_key, "key");
  EXPECT_EQ(read->call.page_url, "https://app.example/page");
  EXPECT_TRUE(read->custom_protocol_ipc_blocked);
}

// Without options the scheme counts as not blocked and there are no headers; the message is still
// valid.
TEST(FallbackMessage, OptionsMayBeAbsent) {
  auto message = good_message();
  message.erase("options");
  auto read = read_fallback_message(message.dump(), "u");
  ASSERT_TRUE(read) << read.error();
  EXPECT_FALSE(read->custom_protocol_ipc_blocked);
  EXPECT_TRUE(read->call.headers.empty());
}

TEST(FallbackMessage, UnreadableMessagesNameTheirFault) {
  struct Row {
    const char* change;
    std::function<void(json&)> edit;
    std::string expected;
  };
  const std::vector<Row> rows{
      {"no key", [](json& m) { m.erase("__ZARVO_INVOKE_KEY__"); }, "missing field `__ZARVO_INVOKE_KEY__`"},
      {"no cmd", [](json& m) { m.erase("cmd"); }, "missing field `cmd`"},
      {"no payload", [](json& m) { m.erase("payload"); }, "missing field `payload`"},
      {"callback too large", [](json& m) { m["callback"] = 4294967296u; }, "invalid type for `callback`"},
      {"negative error", [](json& m) { m["error"] = -1; }, "invalid type for `error`"},
      {"cmd a number", [](json& m) { m["cmd"] = 3; }, "invalid type for `cmd`"},
      {"options a list", [](json& m) { m["options"] = json::array(); }, "invalid type for `options`"},
      {"blocked a text", [](json& m) { m["options"]["customProtocolIpcBlocked"] = "yes"; },
       "invalid type for `customProtocolIpcBlocked`"},
  };
  for (const auto& row : rows) {
    // Starts from a fresh valid message for each row, so the edit is its one fault and the reason
    // cannot come from an earlier row.
    auto message = good_message();
    row.edit(message);
    auto read = read_fallback_message(message.dump(), "u");
    ASSERT_FALSE(read) << row.change;
    // Compares the beginning only, which leaves room for further detail after the reason.
    EXPECT_TRUE(read.error().starts_with(row.expected)) << row.change << ": " << read.error();
  }
  EXPECT_FALSE(read_fallback_message("not json", "u"));
  // Valid JSON, but not an object, so there are no fields to read.
  EXPECT_FALSE(read_fallback_message("[1]", "u"));
}

// Any page can post a message, key or not: one nested a million levels deep
// is refused by the reader (as the scheme body is) instead of exhausting the
// stack while it is handled; nesting up to the limit still reads.
TEST(FallbackMessage, NestingBeyondTheLimitIsRefused) {
  auto message_with_payload = [](const std::string& payload) {
    return R"({"cmd":"plugin:a|b","callback":1,"error":2,"payload":)" + payload + R"(,"__ZARVO_INVOKE_KEY__":"k"})";
  };
  const std::size_t deep = 1000000;
  auto read = read_fallback_message(message_with_payload(std::string(deep, '[') + std::string(deep, ']')), "u");
  ASSERT_FALSE(read);
  EXPECT_TRUE(read.error().starts_with("recursion limit exceeded")) << read.error();
  // The message itself is the first level.
  const std::size_t limit = json_nesting_limit - 1;
  auto at_limit = read_fallback_message(message_with_payload(std::string(limit, '[') + std::string(limit, ']')), "u");
  ASSERT_TRUE(at_limit) << at_limit.error();
  // The empty object sits inside the innermost array and adds one level to the text just accepted,
  // so the limit counts objects and arrays together.
  auto over = read_fallback_message(message_with_payload(std::string(limit, '[') + "{}" + std::string(limit, ']')), "u");
  EXPECT_FALSE(over);
}

TEST(FallbackMessage, UnreadableMessageScript) {
  EXPECT_EQ(fallback_error_script("missing field `cmd`"), R"(console.error("JSON error: missing field `cmd`"))");
}

// The two ids differ so that a script shows which callback was chosen: 7 for success, 8 for an
// error.
BridgeCall ids(std::string key = "plugin:test|echo") {
  BridgeCall call;
  call.key = std::move(key);
  call.callback_id = 7;
  call.error_id = 8;
  return call;
}

// Errors and scalars go straight into a script. Objects, arrays and bytes take the callback
// channel unless the scheme is blocked, where bytes become a plain array of numbers. Answers to
// the channel's own fetch are always scripts: sent through the channel, a large body would be
// stored again and cause another fetch, without end.
TEST(FallbackDelivery, ChoosesScriptOrCallbackChannel) {
  struct Row {
    const char* name;
    BridgeReply reply;
    bool blocked;
    std::string key;
    std::optional<std::string> script;  // nullopt: through the callback channel
  };
  const std::vector<Row> rows{
      {"error", BridgeReply::error_text("no"), false, "plugin:test|echo",
       "window.__ZARVO_INTERNALS__.runCallback(8, \"no\")"},
      {"bytes blocked", BridgeReply::ok_raw({1, 2}), true, "plugin:test|echo",
       "window.__ZARVO_INTERNALS__.runCallback(7, [1,2])"},
      {"bytes open", BridgeReply::ok_raw({1, 2}), false, "plugin:test|echo", std::nullopt},
      {"object open", BridgeReply::ok(json({{"a", 1}})), false, "plugin:test|echo", std::nullopt},
      {"array open", BridgeReply::ok(json::array()), false, "plugin:test|echo", std::nullopt},
      {"scalar open", BridgeReply::ok(json("s")), false, "plugin:test|echo",
       "window.__ZARVO_INTERNALS__.runCallback(7, \"s\")"},
      {"object blocked", BridgeReply::ok(json({{"a", 1}})), true, "plugin:test|echo",
       "window.__ZARVO_INTERNALS__.runCallback(7, {\"a\":1})"},
      {"fetch key object", BridgeReply::ok(json({{"a", 1}})), false, std::string(channel_fetch_key),
       "window.__ZARVO_INTERNALS__.runCallback(7, {\"a\":1})"},
      {"fetch key bytes", BridgeReply::ok_raw({9}), false, std::string(channel_fetch_key),
       "window.__ZARVO_INTERNALS__.runCallback(7, [9])"},
  };
  for (const auto& row : rows) {
    auto plan = plan_fallback_delivery(ids(row.key), row.blocked, row.reply);
    EXPECT_EQ(plan.script, row.script) << row.name;
    // A plan holds either a script or a channel body, not both. The channel body keeps the reply's
    // kind, so bytes are still bytes when the channel picks its own form.
    if (!row.script) {
      ASSERT_TRUE(plan.channel_body) << row.name;
      EXPECT_EQ(plan.channel_callback_id, 7u);
      EXPECT_EQ(plan.channel_body->kind, row.reply.kind);
    } else {
      EXPECT_FALSE(plan.channel_body) << row.name;
    }
  }
}

// A JSON array whose text is exactly n bytes long, with quotes and
// backslashes inside to show the escaping.
std::string array_text(std::size_t n) {
  // The head is 17 characters and the closing quote and bracket 2, so n must be at least 19; the
  // rest is filled with x. The raw literal holds two backslashes, which is JSON for one.
  std::string head = R"(["it's \\ here",")";
  std::string text = head + std::string(n - head.size() - 2, 'x') + "\"]";
  EXPECT_EQ(text.size(), n);
  return text;
}

// The threshold itself still gives a plain literal; one character more switches to JSON.parse.
TEST(FallbackDelivery, LargeJsonUsesTheParseForm) {
  std::string at_limit = array_text(json_parse_form_threshold);
  EXPECT_EQ(json_script_value(at_limit), at_limit);
  std::string above = array_text(json_parse_form_threshold + 1);
  std::string value = json_script_value(above);
  // The text is read twice, first as a JavaScript string and then as JSON, so the quote gets a
  // backslash and both backslashes are doubled. The wrapper adds 12 characters in front and 2
  // behind, the escapes 3.
  ASSERT_TRUE(value.starts_with("JSON.parse('[\"it\\'s \\\\\\\\ here\",\"")) << value.substr(0, 40);
  EXPECT_TRUE(value.ends_with("\"]')"));
  EXPECT_EQ(value.size(), above.size() + 14 + 3);  // wrapper, one quote and two backslashes escaped
  // A byte answer is a JSON array too: a long one takes the same form.
  auto bytes = plan_fallback_delivery(ids("plugin:test|echo"), true, BridgeReply::ok_raw(Bytes(6000, 7)));
  // The length of the text decides: 6000 sevens, 5999 commas and two brackets make 12001
  // characters.
  ASSERT_TRUE(bytes.script);
  EXPECT_TRUE(bytes.script->starts_with("window.__ZARVO_INTERNALS__.runCallback(7, JSON.parse('[7,7,")) << bytes.script->substr(0, 60);
  EXPECT_TRUE(bytes.script->ends_with(",7]'))"));
  // A long string answer is not an object or array: written as it is.
  std::string long_string = "\"" + std::string(20000, 'y') + "\"";
  // At 20002 characters this is longer than the byte array above, which did switch, so the kind of
  // value is what keeps it a literal.
  EXPECT_EQ(json_script_value(long_string), long_string);
}

}  // namespace
}  // namespace zarvo
