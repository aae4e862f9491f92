// The event module's commands through a real ShellHandle: each call runs as a
// task of the asynchronous run time and is answered through its ReplySlot.
#include "modules/event_module.hpp"

#include <chrono>
#include <future>
#include <memory>

#include <gtest/gtest.h>

#include "bridge/events/event_delivery_script.hpp"
#include "bridge/events/event_listen_script.hpp"
#include "bridge/events/listener_registry.hpp"
#include "module_scripts_js.hpp"
#include "shell/core/app_manager.hpp"
#include "shell/core/event_loop.hpp"
#include "shell/core/shell_handle.hpp"
#include "tests/support/module_rig.hpp"

namespace zarvo {
namespace {

using nlohmann::json;
using test_rig::RecordingView;

using test_rig::Answer;

class EventModuleCommands : public ::testing::Test {
 protected:
  EventModuleCommands() : module(make_event_module()), main(rig.add_view("main", "main")) {}

  // Sends one call from the main view and waits for its answer.
  Answer call(const std::string& command, BridgeBody body) {
    auto answer = rig.call(*module, main, command, std::move(body));
    EXPECT_TRUE(answer.has_value()) << command;
    return answer.value_or(Answer::none());
  }
  Answer call(const std::string& command, const char* body_json) { return call(command, json::parse(body_json)); }

  static Answer ok(const std::string& json_text) { return Answer::ok(json_text); }
  static Answer error(const std::string& text) { return Answer::error(text); }

  test_rig::ModuleRig rig;
  AppManager* manager = rig.manager.get();
  std::shared_ptr<Module> module;
  std::shared_ptr<RecordingView> main;
};

TEST_F(EventModuleCommands, NameAndPageInitialisationScript) {
  EXPECT_EQ(module->name(), "event");
  EXPECT_EQ(module->page_init_script(), std::string(event_internals_js));
}

TEST_F(EventModuleCommands, OtherCommandsAreNotHandled) {
  EXPECT_EQ(rig.call(*module, main, "listen_all", json::object()), std::nullopt);
}

// The answer is the listener id as JSON text. The same id goes into the listen script together
// with the page's handler number, so id 0 pairs with handler 11 and id 1 with handler 12.
TEST_F(EventModuleCommands, ListenAnswersIdsFromZeroAndEvaluatesTheListenScript) {
  EXPECT_EQ(call("listen", R"({"event":"update-ready","target":{"kind":"Any"},"handler":11})"), ok("0"));
  EXPECT_EQ(call("listen", R"({"event":"zarvo://close-requested","target":{"kind":"Window","label":"main"},"handler":12})"),
            ok("1"));
  EXPECT_EQ(main->scripts(),
            (std::vector<std::string>{listen_script("update-ready", ListenerTarget::any(), 0, 11),
                                      listen_script("zarvo://close-requested", ListenerTarget::window("main"), 1, 12)}));
  manager->listeners().with_page_records([](const PageRecords& records) {
    // An ASSERT inside the lambda leaves only the lambda, but that is enough to keep the at()
    // calls below from throwing when main has no records.
    ASSERT_EQ(records.count("main"), 1u);
    EXPECT_EQ(records.at("main").at("update-ready").at(0), ListenerTarget::any());
    EXPECT_EQ(records.at("main").at("zarvo://close-requested").at(1), ListenerTarget::window("main"));
  });
}

TEST_F(EventModuleCommands, EmitReachesTheListenerWithNullPayloadWhenAbsent) {
  ASSERT_EQ(call("listen", R"({"event":"ping","target":{"kind":"Any"},"handler":5})"), ok("0"));
  EXPECT_EQ(call("emit", R"({"event":"ping"})"), ok("null"));
  EXPECT_EQ(call("emit", R"({"event":"ping","payload":{"n":1}})"), ok("null"));
  auto scripts = main->scripts();
  // The first script is the one evaluated by listen, so the two deliveries sit at indexes 1 and 2.
  // The size is asserted first because both are then read by index.
  ASSERT_EQ(scripts.size(), 3u);
  const std::vector<std::uint32_t> ids{0};
  EXPECT_EQ(scripts[1], DeliveryScript(EventMessage{"ping", "null"}).for_ids(ids));
  EXPECT_EQ(scripts[2], DeliveryScript(EventMessage{"ping", R"({"n":1})"}).for_ids(ids));
}

// Unlisten answers null whether or not the id exists, so a page may repeat it without getting an
// error.
TEST_F(EventModuleCommands, UnlistenStopsDeliveryAndUnknownIdsAnswerNull) {
  ASSERT_EQ(call("listen", R"({"event":"ping","target":{"kind":"Any"},"handler":5})"), ok("0"));
  EXPECT_EQ(call("unlisten", R"({"event":"ping","eventId":0})"), ok("null"));
  EXPECT_EQ(call("unlisten", R"({"event":"ping","eventId":12345})"), ok("null"));
  EXPECT_EQ(call("emit", R"({"event":"ping"})"), ok("null"));
  EXPECT_EQ(main->scripts().size(), 1u);  // only the listen script
}

TEST_F(EventModuleCommands, EmitToAppReachesOnlyAppAndAnyListeners) {
  ASSERT_EQ(call("listen", R"({"event":"e","target":{"kind":"App"},"handler":1})"), ok("0"));
  ASSERT_EQ(call("listen", R"({"event":"e","target":{"kind":"Any"},"handler":2})"), ok("1"));
  ASSERT_EQ(call("listen", R"({"event":"e","target":{"kind":"Window","label":"main"},"handler":3})"), ok("2"));
  // Ids 0 (App) and 1 (Any) are reached, while id 2 is bound to a window and is not. The payload
  // "x" arrives as JSON text with its quotes.
  EXPECT_EQ(call("emit_to", R"({"target":{"kind":"App"},"event":"e","payload":"x"})"), ok("null"));
  const std::vector<std::uint32_t> ids{0, 1};
  // Three listen scripts come first, so the delivery is the last entry.
  EXPECT_EQ(main->scripts().back(), DeliveryScript(EventMessage{"e", R"("x")"}).for_ids(ids));
}

struct ErrorCase {
  const char* command;
  const char* body;
  const char* text;
};

// Each text names the argument at fault, the command and the reason. Handlers must fit an unsigned
// 32-bit number: -1 and 4294967296 lie just outside either end, and null is refused as a wrong
// type, not treated as absent. An array body has no keys, so it reads as a missing event. A badly
// formed name gets a fixed reason that does not repeat the name.
TEST_F(EventModuleCommands, ArgumentErrors) {
  const ErrorCase cases[] = {
      {"unlisten", R"({"event":"zarvo://close-requested"})",
       "invalid args `eventId` for command `unlisten`: command unlisten missing required key eventId"},
      {"unlisten", R"({"eventId":0})", "invalid args `event` for command `unlisten`: command unlisten missing required key event"},
      {"emit", R"({"event":"not allowed?"})",
       "invalid args `event` for command `emit`: Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`."},
      {"emit", R"({"event":7})", "invalid args `event` for command `emit`: invalid type: integer `7`, expected a string"},
      {"listen", R"({"event":"a","target":{},"handler":1})", "invalid args `target` for command `listen`: missing field `kind`"},
      {"listen", R"({"event":"a","target":{"kind":"Any"},"handler":-1})",
       "invalid args `handler` for command `listen`: invalid value: integer `-1`, expected u32"},
      {"listen", R"({"event":"a","target":{"kind":"Any"},"handler":4294967296})",
       "invalid args `handler` for command `listen`: invalid value: integer `4294967296`, expected u32"},
      {"listen", R"({"event":"a","target":{"kind":"Any"},"handler":null})",
       "invalid args `handler` for command `listen`: invalid type: null, expected u32"},
      {"emit_to", R"({"event":"a"})", "invalid args `target` for command `emit_to`: command emit_to missing required key target"},
      {"emit", R"([1,2])", "invalid args `event` for command `emit`: command emit missing required key event"},
  };
  // The command and body are added to the message because all cases share this one assertion.
  for (const auto& c : cases) EXPECT_EQ(call(c.command, c.body), error(c.text)) << c.command << " " << c.body;
  // Nothing was registered by the failed calls.
  manager->listeners().with_page_records([](const PageRecords& r) { EXPECT_TRUE(r.empty()); });
  // The refused listen calls must not use up an id either, so the next one is still 0.
  EXPECT_EQ(manager->listeners().next_id(), 0u);
}

// A raw bytes body has no keys to read, so it is refused at the first argument with its own text,
// distinct from the missing key error.
TEST_F(EventModuleCommands, BytesBodyIsRefused) {
  EXPECT_EQ(call("emit", Bytes{1, 2, 3}),
            error("invalid args `event` for command `emit`: command emit expected a value for key event but the IPC "
                  "call used a bytes payload"));
}

}  // namespace
}  // namespace zarvo
