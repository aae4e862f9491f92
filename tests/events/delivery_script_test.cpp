#include "bridge/events/event_delivery_script.hpp"

#include <vector>

#include <gtest/gtest.h>

namespace zarvo {
namespace {

TEST(DeliveryScript, ExactTextWithIds) {
  DeliveryScript script(EventMessage{"update-ready", R"("0.2.0")"});
  // The last id is the largest 32-bit unsigned value, so a signed conversion would print -1 here.
  const std::vector<std::uint32_t> ids{0, 7, 4294967295u};
  EXPECT_EQ(script.for_ids(ids),
            "(function () { const fn = window['__internal_unstable_listeners_function_id__']; "
            "fn && fn({event: 'update-ready', payload: \"0.2.0\"}, [0,7,4294967295]) })()");
}

TEST(DeliveryScript, EmptyIdListAndObjectPayload) {
  DeliveryScript script(EventMessage{"zarvo://resize", R"({"height":1720,"width":2560})"});
  EXPECT_EQ(script.for_ids({}),
            "(function () { const fn = window['__internal_unstable_listeners_function_id__']; "
            "fn && fn({event: 'zarvo://resize', payload: {\"height\":1720,\"width\":2560}}, []) })()");
}

// Calling for_ids must leave nothing behind: the second result lists [2,3] without the 1 of the
// first.
TEST(DeliveryScript, OneScriptServesManyViews) {
  DeliveryScript script(EventMessage{"e", "null"});
  const std::vector<std::uint32_t> first{1}, second{2, 3};
  EXPECT_EQ(script.for_ids(first),
            "(function () { const fn = window['__internal_unstable_listeners_function_id__']; "
            "fn && fn({event: 'e', payload: null}, [1]) })()");
  EXPECT_EQ(script.for_ids(second),
            "(function () { const fn = window['__internal_unstable_listeners_function_id__']; "
            "fn && fn({event: 'e', payload: null}, [2,3]) })()");
}

TEST(EventMessageWriting, NameCheckedBeforePayloadIsWritten) {
  auto bad_name = make_event_message("a b", nlohmann::json("x"));
  ASSERT_FALSE(bad_name);
  EXPECT_EQ(bad_name.error(), "only alphanumeric, '-', '/', ':', '_' permitted for event names: a b");

  // The payload is written as JSON, so a string keeps its quotes: 0.2.0 becomes "0.2.0", seven
  // characters.
  auto ok = make_event_message("update-ready", nlohmann::json("0.2.0"));
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->event, "update-ready");
  EXPECT_EQ(ok->payload, R"("0.2.0")");

  auto none = make_event_message("x", nullptr);
  ASSERT_TRUE(none);
  EXPECT_EQ(none->payload, "null");
}

TEST(EventMessageWriting, UnwritablePayloadFailsWithTheWritersMessage) {
  // The bytes ff fe are not UTF-8, and nlohmann's writer refuses them; the test looks for part of
  // its message only.
  auto bad = make_event_message("x", nlohmann::json(std::string("\xff\xfe")));
  ASSERT_FALSE(bad);
  EXPECT_NE(bad.error().find("invalid UTF-8 byte"), std::string::npos) << bad.error();
}

}  // namespace
}  // namespace zarvo
