// The page side of events, run in a JavaScript context: the listen script,
// the dispatcher of the core bundle's event part, the delivery script and the
// event module's "unregisterListener".
#include <gtest/gtest.h>

#include "bridge/events/event_delivery_script.hpp"
#include "bridge/events/event_listen_script.hpp"
#include "js_page.hpp"
#include "module_scripts_js.hpp"

namespace zarvo {
namespace {

using testing::JsPage;

class EventPageScripts : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(page.eval_ok(JsPage::read_file(EVENT_PART_JS) + "\ntrue"), "true");
    ASSERT_EQ(page.eval_ok("(function () { " + std::string(event_internals_js) + " })(); true"), "true");
  }
  std::string deliver(const std::string& event, const std::string& payload, std::vector<std::uint32_t> ids) {
    return page.eval_ok(DeliveryScript(EventMessage{event, payload}).for_ids(ids));
  }
  std::string ran() { return page.eval_ok("ran"); }

  JsPage page;
};

// Pins the exact script text. The handler id 4000000000 lies above the signed 32-bit range and
// must still be printed as a positive number. The listener id becomes a quoted property key.
TEST(ListenScript, WritesNameTargetAndHandlerAsJson) {
  EXPECT_EQ(listen_script("update-ready", ListenerTarget::window("main"), 0, 4000000000u),
            "(function () { const name = \"__internal_unstable_listeners_object_id__\"; "
            "if (window[name] === undefined) { Object.defineProperty(window, name, { value: Object.create(null) }); } "
            "const records = window[name]; const event = \"update-ready\"; "
            "if (records[event] === undefined) { Object.defineProperty(records, event, { value: Object.create(null) }); } "
            "Object.defineProperty(records[event], \"0\", { value: { target: {\"kind\":\"Window\",\"label\":\"main\"}, "
            "handlerId: 4000000000 }, configurable: true }); })()");
}

// The second listen finds the objects made by the first and adds to them. Without the undefined
// checks in the script it would try to redefine a non-configurable property with a new object,
// which throws in JavaScript.
TEST_F(EventPageScripts, ListenRecordsUnderEventAndId) {
  page.eval_ok(listen_script("update-ready", ListenerTarget::any(), 0, 77));
  page.eval_ok(listen_script("update-ready", ListenerTarget::window("main"), 1, 78));
  EXPECT_EQ(page.eval_ok("window.__internal_unstable_listeners_object_id__['update-ready']['0']"),
            R"({"target":{"kind":"Any"},"handlerId":77})");
  EXPECT_EQ(page.eval_ok("window.__internal_unstable_listeners_object_id__['update-ready']['1']"),
            R"({"target":{"kind":"Window","label":"main"},"handlerId":78})");
  // Both objects have no prototype; the globals are defined with a value only.
  EXPECT_EQ(page.eval_ok("const r = window.__internal_unstable_listeners_object_id__;"
                         "[Object.getPrototypeOf(r) === null, Object.getPrototypeOf(r['update-ready']) === null]"),
            "[true,true]");
  // defineProperty sets every flag that is left out to false, so a plain assignment cannot replace
  // this object. The single records below are made configurable, so they can be deleted.
  EXPECT_EQ(page.eval_ok("const d = Object.getOwnPropertyDescriptor(window, '__internal_unstable_listeners_object_id__');"
                         "[d.writable, d.enumerable, d.configurable]"),
            "[false,false,false]");
  EXPECT_EQ(page.eval_ok("Object.getOwnPropertyDescriptor(window.__internal_unstable_listeners_object_id__"
                         "['update-ready'], '0').configurable"),
            "true");
}

TEST_F(EventPageScripts, DispatcherIsAValueOnlyGlobal) {
  EXPECT_EQ(page.eval_ok("const d = Object.getOwnPropertyDescriptor(window, '__internal_unstable_listeners_function_id__');"
                         "[typeof d.value, d.writable, d.enumerable, d.configurable]"),
            R"(["function",false,false,false])");
}

// Callbacks run in the order of the delivered ids, here 4 before 3, not in the order of
// registration. The outer id in the log is the callback's (400), and the one inside the event
// object is the listener's (4).
TEST_F(EventPageScripts, DeliveryRunsTheListedCallbacksWithTheEventObject) {
  page.eval_ok(listen_script("update-ready", ListenerTarget::any(), 3, 300));
  page.eval_ok(listen_script("update-ready", ListenerTarget::any(), 4, 400));
  deliver("update-ready", R"("0.2.0")", {4, 3});
  EXPECT_EQ(ran(), R"([{"id":400,"value":{"event":"update-ready","payload":"0.2.0","id":4}},)"
                   R"({"id":300,"value":{"event":"update-ready","payload":"0.2.0","id":3}}])");
}

// Id 7 is passed over without ending the loop, so id 0 after it still runs, and the log holds a
// single entry.
TEST_F(EventPageScripts, IdsWithoutARecordAndOtherEventsAreSkipped) {
  page.eval_ok(listen_script("a", ListenerTarget::any(), 0, 10));
  deliver("a", "null", {7, 0});  // 7: a listener of an earlier page
  deliver("b", "null", {0});     // no records for "b" in this page
  EXPECT_EQ(ran(), R"([{"id":10,"value":{"event":"a","payload":null,"id":0}}])");
}

// The records object does not exist yet in this page, so the delivery has to cope with a missing
// global and evaluate to undefined.
TEST_F(EventPageScripts, DeliveryBeforeAnyListenDoesNothing) {
  EXPECT_EQ(deliver("a", "{}", {0}), "undefined");
  EXPECT_EQ(ran(), "[]");
}

TEST_F(EventPageScripts, AThrowingCallbackDoesNotStopTheNextListener) {
  // Replaced after the bundle has loaded, so this works only because the dispatcher looks
  // runCallback up at the time of the call. Listener 0 maps to callback 1, which throws, and
  // listener 1 to callback 2, which is logged.
  page.eval_ok("window.__ZARVO_INTERNALS__.runCallback = function (id, v) { if (id === 1) throw new Error('boom');"
               " ran.push({ id: id }); }; console = { error: function () {} }; true");
  page.eval_ok(listen_script("a", ListenerTarget::any(), 0, 1));
  page.eval_ok(listen_script("a", ListenerTarget::any(), 1, 2));
  deliver("a", "null", {0, 1});
  EXPECT_EQ(ran(), R"([{"id":2}])");
}

// The caller passes the listener id 5, and the script finds callback 55 through the record. Since
// the record stays, its handlerId can still be read afterwards.
TEST_F(EventPageScripts, UnregisterListenerDropsTheCallbackAndKeepsTheRecord) {
  page.eval_ok(listen_script("a", ListenerTarget::any(), 5, 55));
  page.eval_ok("window.__ZARVO_EVENT_PLUGIN_INTERNALS__.unregisterListener('a', 5)");
  EXPECT_EQ(page.eval_ok("unregistered"), "[55]");
  EXPECT_EQ(page.eval_ok("window.__internal_unstable_listeners_object_id__['a']['5'].handlerId"), "55");
}

// The two unknown cases differ: a missing id under an event that has records throws, while an
// event without records returns quietly. Neither drops a callback. The trailing 1 gives the quiet
// call a known result.
TEST_F(EventPageScripts, UnregisterListenerThrowsForAnUnknownIdOfAKnownEvent) {
  page.eval_ok(listen_script("a", ListenerTarget::any(), 5, 55));
  EXPECT_FALSE(page.eval("window.__ZARVO_EVENT_PLUGIN_INTERNALS__.unregisterListener('a', 6)"));
  // No records for the event: nothing to do, no error.
  EXPECT_EQ(page.eval_ok("window.__ZARVO_EVENT_PLUGIN_INTERNALS__.unregisterListener('b', 6); 1"), "1");
  EXPECT_EQ(page.eval_ok("unregistered"), "[]");
}

TEST_F(EventPageScripts, EventPluginInternalsIsAValueOnlyGlobal) {
  EXPECT_EQ(page.eval_ok("const d = Object.getOwnPropertyDescriptor(window, '__ZARVO_EVENT_PLUGIN_INTERNALS__');"
                         "[typeof d.value.unregisterListener, d.writable, d.configurable]"),
            R"(["function",false,false])");
}

}  // namespace
}  // namespace zarvo
