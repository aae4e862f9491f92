// The event module's commands through a real ShellHandle: each call runs as a
// task of the asynchronous run time and is answered through its ReplySlot.
#include "modules/event_module.hpp"

#include <chrono>
#include <future>
#include <memory>

#include <gtest/gtest.h>

#include "bridge/event_delivery_script.hpp"
#include "bridge/event_listen_script.hpp"
#include "bridge/listener_registry.hpp"
#include "tests/bridge/bridge_fakes.hpp"
#include "modules/event_internals_script.hpp"
#include "shell/app_manager.hpp"
#include "shell/event_loop.hpp"
#include "shell/shell_handle.hpp"

namespace zarvo {
namespace {

using nlohmann::json;
using bridge_test::RecordingView;

// Holds the two parts of a reply that the tests compare, so a whole answer can be checked with one
// EXPECT_EQ.
struct Answer {
  BridgeReply::Kind kind;
  std::string json;
  bool operator==(const Answer&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and uses it to show the reply text when a
// comparison fails.
void PrintTo(const Answer& a, std::ostream* os) {
  *os << (a.kind == BridgeReply::Kind::error ? "error " : "ok ") << a.json;
}

// Wires the module to a real manager with one recording view called main. Tests go through call()
// and then look at the answer, the scripts recorded by the view, or the manager's listener
// records.
class EventModuleCommands : public ::testing::Test {
 protected:
  EventModuleCommands()
      : manager(std::make_shared<AppManager>(ShellContext{}, "key", "")),
        app(manager, std::make_shared<EventLoopProxy>(),
            std::make_shared<MainThreadRecord>(MainThreadRecord{std::this_thread::get_id()})),
        module(make_event_module()),
        main(std::make_shared<RecordingView>("main", "main")) {
    // Emitting looks views up by label, so without this entry the listeners of main would have no
    // view to deliver to.
    manager->webviews().insert("main", main);
  }

  // Sends one call from the main view and waits for its answer.
  Answer call(const std::string& command, BridgeBody body) {
    // A promise cannot be copied, so sharing it keeps the callback copyable. It also keeps the
    // promise alive if the wait below gives up before a late answer arrives.
    auto promise = std::make_shared<std::promise<BridgeReply>>();
    auto answered = promise->get_future();
    ModuleCall call{main, command, std::move(body), {}, std::nullopt,
                    std::make_shared<ReplySlot>([promise](BridgeReply r) { promise->set_value(std::move(r)); })};
    // A true result means only that the module took the command; argument errors still come later,
    // through the reply slot.
    EXPECT_TRUE(module->handle(app, call)) << command;
    // A guard against a hang, not a measurement.
    if (answered.wait_for(std::chrono::seconds(30)) != std::future_status::ready) return {BridgeReply::Kind::error, "no answer"};
    auto reply = answered.get();
    return {reply.kind, reply.json};
  }
  Answer call(const std::string& command, const char* body_json) { return call(command, json::parse(body_json)); }

  static Answer ok(const std::string& json_text) { return {BridgeReply::Kind::ok_json, json_text}; }
  // Error replies carry their text as a JSON string, so the plain text is quoted and escaped
  // before comparing.
  static Answer error(const std::string& text) { return {BridgeReply::Kind::error, json(text).dump()}; }

  // Members are initialised in declaration order, and app is built from manager, so manager must
  // stay above it.
  std::shared_ptr<AppManager> manager;
  ShellHandle app;
  std::shared_ptr<Module> module;
  std::shared_ptr<RecordingView> main;
};

TEST_F(EventModuleCommands, NameAndPageInitialisationScript) {
  EXPECT_EQ(module->name(), "event");
  EXPECT_EQ(module->page_init_script(), std::string(event_internals_script));
}

// The false result is the whole check: the reply slot gets an empty callback because no answer is
// awaited.
TEST_F(EventModuleCommands, OtherCommandsAreNotHandled) {
  ModuleCall other{main, "listen_all", json::object(), {}, std::nullopt, std::make_shared<ReplySlot>([](BridgeReply) {})};
  EXPECT_FALSE(module->handle(app, other));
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
