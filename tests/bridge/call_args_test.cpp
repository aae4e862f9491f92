/*
 * Reads typed arguments out of a call's body and compares both the values and the full error
 * texts. A call built from a command name and a body goes to the required, optional or channel
 * reader, which gives back either the value or a finished message naming the key and the command.
 * Failures are of two sorts: the body cannot supply the key, or the value found there does not
 * fit.
 */
#include "shell/core/call_args.hpp"

#include <gtest/gtest.h>

#include "bridge/channel_module.hpp"
#include "tests/support/module_rig.hpp"

namespace zarvo {
namespace {

using json = nlohmann::json;

// The default command name is spelled out in the expected messages below, so changing it here
// breaks those comparisons.
ModuleCall call_with(BridgeBody body, std::string command = "unlisten") {
  ModuleCall call;
  call.command = std::move(command);
  call.body = std::move(body);
  return call;
}

TEST(CallArgs, ReadsTypedValues) {
  auto call = call_with(json{{"event", "e"}, {"eventId", 3}, {"flag", true}, {"ratio", 0.5}, {"list", {1, 2}}});
  EXPECT_EQ(arg<std::string>(call, "event"), "e");
  EXPECT_EQ(arg<std::uint32_t>(call, "eventId"), 3u);
  EXPECT_EQ(arg<bool>(call, "flag"), true);
  EXPECT_EQ(arg<double>(call, "ratio"), 0.5);
  EXPECT_EQ(arg<std::vector<int>>(call, "list"), (std::vector<int>{1, 2}));
  EXPECT_EQ(arg<json>(call, "list"), json({1, 2}));
}

// The kind of body decides the message: a JSON array reads as a missing key, while a bytes payload
// is reported as such. An empty argument name has its own text. 4294967296 is 2^32, one past the
// largest u32, and gives "invalid value" as -1 does; null, text and 1.5 give "invalid type".
TEST(CallArgs, RequiredArgumentErrors) {
  struct Row {
    BridgeBody body;
    std::string key;
    std::string expected;
  };
  const std::vector<Row> rows{
      {json{{"event", "e"}}, "eventId",
       "invalid args `eventId` for command `unlisten`: command unlisten missing required key eventId"},
      {json::array({1}), "eventId",
       "invalid args `eventId` for command `unlisten`: command unlisten missing required key eventId"},
      {Bytes{1}, "eventId",
       "invalid args `eventId` for command `unlisten`: command unlisten expected a value for key eventId but the "
       "IPC call used a bytes payload"},
      {json::object(), "",
       "invalid args `` for command `unlisten`: command unlisten has an argument with no name with a non-optional "
       "value"},
      {json{{"eventId", "3"}}, "eventId",
       "invalid args `eventId` for command `unlisten`: invalid type: string \"3\", expected u32"},
      {json{{"eventId", -1}}, "eventId",
       "invalid args `eventId` for command `unlisten`: invalid value: integer `-1`, expected u32"},
      {json{{"eventId", 4294967296}}, "eventId",
       "invalid args `eventId` for command `unlisten`: invalid value: integer `4294967296`, expected u32"},
      {json{{"eventId", nullptr}}, "eventId",
       "invalid args `eventId` for command `unlisten`: invalid type: null, expected u32"},
      {json{{"eventId", 1.5}}, "eventId",
       "invalid args `eventId` for command `unlisten`: invalid type: floating point `1.5`, expected u32"},
  };
  for (const auto& row : rows) {
    auto call = call_with(row.body);
    auto got = arg<std::uint32_t>(call, row.key);
    ASSERT_FALSE(got) << row.expected;
    EXPECT_EQ(got.error(), row.expected);
  }
}

struct Point {
  int x = 0;
};
// Found by argument-dependent lookup, so it has to stay in Point's namespace. get_to throws when x
// is not a number.
void from_json(const json& value, Point& point) { value.at("x").get_to(point.x); }

// A type read through its own from_json: the reason is the JSON reader's
// message, without the library's "[json.exception...]" tag.
TEST(CallArgs, TypesWithTheirOwnReaderGiveTheReadersMessage) {
  auto call = call_with(json{{"at", {{"x", "1"}}}, {"ok", {{"x", 4}}}});
  EXPECT_EQ(arg<Point>(call, "ok").value().x, 4);
  auto wrong = arg<Point>(call, "at");
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error(), "invalid args `at` for command `unlisten`: type must be number, but is string");
}

// Absent and null both give an empty optional. A value of the wrong type still fails instead of
// counting as absent, and so does a bytes body.
TEST(CallArgs, OptionalArguments) {
  auto call = call_with(json{{"present", "x"}, {"nothing", nullptr}, {"wrong", 5}});
  using Read = std::expected<std::optional<std::string>, std::string>;
  EXPECT_EQ(optional_arg<std::string>(call, "present"), Read(std::optional<std::string>("x")));
  EXPECT_EQ(optional_arg<std::string>(call, "absent"), Read(std::optional<std::string>()));
  EXPECT_EQ(optional_arg<std::string>(call, "nothing"), Read(std::optional<std::string>()));
  auto wrong = optional_arg<std::string>(call, "wrong");
  // ASSERT rather than EXPECT, because calling error() on a std::expected that holds a value is
  // undefined behaviour.
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error(), "invalid args `wrong` for command `unlisten`: invalid type: integer `5`, expected a string");
  auto bytes = call_with(Bytes{});
  EXPECT_FALSE(optional_arg<std::string>(bytes, "present"));
}

// The two failures come from different steps: "77" lacks the prefix, while
// "__CHANNEL__:4294967296" has it but carries a number past the u32 range.
TEST(CallArgs, ChannelArgument) {
  test_rig::ModuleRig rig;
  ShellHandle& app = rig.app;
  app.manager().state().manage(make_channel_queue());
  auto view = std::make_shared<test_rig::RecordingView>("v", "w");
  auto call = call_with(json{{"handler", "__CHANNEL__:77"}, {"bad", "77"}, {"big", "__CHANNEL__:4294967296"}}, "new");
  call.view = view;
  auto channel = channel_arg(app, call, "handler");
  ASSERT_TRUE(channel) << channel.error();
  EXPECT_EQ((*channel)->callback_id(), 77u);
  EXPECT_EQ(channel_arg(app, call, "bad").error(), "invalid args `bad` for command `new`: invalid channel string");
  EXPECT_EQ(channel_arg(app, call, "big").error(), "invalid args `big` for command `new`: invalid channel ID");
}

}  // namespace
}  // namespace zarvo
