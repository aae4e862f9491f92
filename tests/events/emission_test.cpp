#include "shell/core/event_emission.hpp"

#include <memory>

#include <gtest/gtest.h>

#include "bridge/events/event_delivery_script.hpp"
#include "tests/support/module_rig.hpp"

namespace zarvo {
namespace {

using test_rig::RecordingView;

class Emission : public ::testing::Test {
 protected:
  std::shared_ptr<RecordingView> add_view(const std::string& label) {
    // The same label serves as view label and window label, so window("main") and
    // any_label("main") both name this view.
    auto view = std::make_shared<RecordingView>(label, label);
    views.insert(label, view);
    return view;
  }
  // Builds the expected text by hand instead of through DeliveryScript, so an error there cannot
  // hide itself. The ids argument includes its brackets, as in "[0,2]".
  static std::string script(const std::string& event, const std::string& payload, const std::string& ids) {
    return "(function () { const fn = window['__internal_unstable_listeners_function_id__']; fn && fn({event: '" +
           event + "', payload: " + payload + "}, " + ids + ") })()";
  }

  LabelRegistry<WebviewRef> views;
  ListenerRegistry listeners;
};

TEST_F(Emission, NoListenersNoScript) {
  auto main = add_view("main");
  // The view does hold a record, but for another event. That is what separates no script at all
  // from a script with an empty id list.
  listeners.add_page_record("main", "other", {0, ListenerTarget::any()});
  emit_message(views, listeners, {"update-ready", "\"0.2.0\""}, EventFilter::every());
  EXPECT_TRUE(main->scripts().empty());
}

TEST_F(Emission, OneScriptPerViewWithTheReachedIds) {
  auto main = add_view("main");
  auto second = add_view("second");
  auto quiet = add_view("quiet");
  listeners.add_page_record("main", "zarvo://resize", {0, ListenerTarget::window("main")});
  listeners.add_page_record("main", "zarvo://resize", {1, ListenerTarget::any_label("main")});
  listeners.add_page_record("main", "zarvo://resize", {2, ListenerTarget::any()});
  listeners.add_page_record("second", "zarvo://resize", {3, ListenerTarget::window("second")});
  // A window event of main reaches id 0 (Window main) and id 2 (Any). Id 1 is left out although
  // its label matches, because window events pass over AnyLabel records. Id 3 names the window
  // second, so that view gets an empty list.
  emit_message(views, listeners, {"zarvo://resize", R"({"height":1720,"width":2560})"}, EventFilter::window("main"));
  EXPECT_EQ(main->scripts(),
            std::vector<std::string>{script("zarvo://resize", R"({"height":1720,"width":2560})", "[0,2]")});
  // Holds records for the event, none reached: still one script, with no ids.
  EXPECT_EQ(second->scripts(),
            std::vector<std::string>{script("zarvo://resize", R"({"height":1720,"width":2560})", "[]")});
  EXPECT_TRUE(quiet->scripts().empty());
}

TEST_F(Emission, RecordsOfViewsNotInTheRegistryAndGoneViewsGetNothing) {
  auto gone = add_view("gone");
  // The destroyed view stays in the registry and keeps a matching record, so only its own state
  // can hold the script back.
  gone->destroy();
  listeners.add_page_record("gone", "e", {0, ListenerTarget::any()});
  // This label has no view behind it; emitting must pass over the record and go on.
  listeners.add_page_record("unregistered", "e", {1, ListenerTarget::any()});
  emit_message(views, listeners, {"e", "null"}, EventFilter::every());
  EXPECT_TRUE(gone->scripts().empty());
}

TEST_F(Emission, AfterUnlistenTheViewGetsNoMoreScripts) {
  auto main = add_view("main");
  listeners.add_page_record("main", "e", {4, ListenerTarget::any()});
  emit_message(views, listeners, {"e", "1"}, EventFilter::every());
  // Removal needs the event name and the id, but no view label. The payloads 1 and 2 tell the two
  // emissions apart, so the single script left must be the first one.
  listeners.remove_page_records("e", 4);
  emit_message(views, listeners, {"e", "2"}, EventFilter::every());
  EXPECT_EQ(main->scripts(), std::vector<std::string>{script("e", "1", "[4]")});
}

TEST_F(Emission, PagesAndNativeListenersGetTheSameWrittenPayload) {
  auto main = add_view("main");
  listeners.add_page_record("main", "e", {0, ListenerTarget::any()});
  std::string native_payload;
  // The callback writes to a local by reference, and the value is read straight after emit_message
  // returns, so the test relies on native listeners running within that call.
  listeners.listen_native("e", ListenerTarget::any(), [&](std::uint32_t, const std::string& p) { native_payload = p; });
  // A nlohmann object writes its keys in sorted order, which makes the text {"k":"v","n":1}
  // predictable for both receivers.
  auto message = make_event_message("e", nlohmann::json{{"k", "v"}, {"n", 1}});
  ASSERT_TRUE(message);
  emit_message(views, listeners, *message, EventFilter::every());
  EXPECT_EQ(native_payload, R"({"k":"v","n":1})");
  EXPECT_EQ(main->scripts(), std::vector<std::string>{script("e", R"({"k":"v","n":1})", "[0]")});
}

TEST_F(Emission, EmitToAppReachesOnlyAppAndAnyRecords) {
  auto main = add_view("main");
  listeners.add_page_record("main", "e", {0, ListenerTarget::app()});
  listeners.add_page_record("main", "e", {1, ListenerTarget::any()});
  listeners.add_page_record("main", "e", {2, ListenerTarget::window("main")});
  listeners.add_page_record("main", "e", {3, ListenerTarget::any_label("main")});
  // The first emission gives [0,1] because App passes neither the Window nor the AnyLabel record.
  // The second, to Any, passes all four, giving [0,1,2,3].
  emit_message(views, listeners, {"e", "null"}, EventFilter::to(ListenerTarget::app()));
  emit_message(views, listeners, {"e", "null"}, EventFilter::to(ListenerTarget::any()));
  EXPECT_EQ(main->scripts(), (std::vector<std::string>{script("e", "null", "[0,1]"), script("e", "null", "[0,1,2,3]")}));
}

}  // namespace
}  // namespace zarvo
