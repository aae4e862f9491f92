// The framework's window and drag events: payloads, who receives them, and
// the close rule, through a ShellHandle with recording views.
#include "bridge/window_event_emission.hpp"

#include <gtest/gtest.h>

#include "bridge/events/event_delivery_script.hpp"
#include "bridge/events/listener_registry.hpp"
#include "tests/support/module_rig.hpp"

namespace zarvo {
namespace {

using test_rig::RecordingView;
using nlohmann::json;

TEST(WindowEventPayloads, SizesAndPositionsInPhysicalPixels) {
  auto size = physical_size(700, 500, 2);
  EXPECT_EQ(resize_payload(size).dump(), R"({"width":1400,"height":1000})");
  EXPECT_EQ(move_payload(physical_position(-10, 20, 2)).dump(), R"({"x":-20,"y":40})");
  EXPECT_EQ(scale_change_payload(2.0, physical_size(640, 430, 2)).dump(),
            R"({"scaleFactor":2.0,"size":{"width":1280,"height":860}})");
  // Sizes never go negative, and huge values saturate instead of wrapping.
  EXPECT_EQ(resize_payload(physical_size(-5, 0, 2)).dump(), R"({"width":0,"height":0})");
  EXPECT_EQ(physical_size(2000000000, 1, 4).width, 4294967295u);
  EXPECT_EQ(physical_position(-2000000000, 0, 2).x, -2147483647 - 1);
}

// Enter and drop carry the paths, over carries only a position, and leave has a null payload.
// Positions are floating-point, so 20 is dumped as 20.0.
TEST(WindowEventPayloads, DragEvents) {
  DragEvent enter{DragKind::enter, {"/tmp/a b.txt", "/tmp/c"}, 10.5, 20};
  EXPECT_EQ(drag_event_name(DragKind::enter), "zarvo://drag-enter");
  EXPECT_EQ(drag_payload(enter).dump(), R"({"paths":["/tmp/a b.txt","/tmp/c"],"position":{"x":10.5,"y":20.0}})");
  // The path is given to show that an over event reports null for paths even when the event holds
  // some.
  DragEvent over{DragKind::over, {"/ignored"}, 1, 2};
  EXPECT_EQ(drag_event_name(DragKind::over), "zarvo://drag-over");
  EXPECT_EQ(drag_payload(over).dump(), R"({"paths":null,"position":{"x":1.0,"y":2.0}})");
  DragEvent drop{DragKind::drop, {"/tmp/a"}, 3, 4};
  EXPECT_EQ(drag_event_name(DragKind::drop), "zarvo://drag-drop");
  EXPECT_EQ(drag_payload(drop).dump(), R"({"paths":["/tmp/a"],"position":{"x":3.0,"y":4.0}})");
  EXPECT_EQ(drag_event_name(DragKind::leave), "zarvo://drag-leave");
  EXPECT_TRUE(drag_payload(DragEvent{DragKind::leave, {}, 0, 0}).is_null());
}

class WindowEventDelivery : public ::testing::Test {
 protected:
  WindowEventDelivery() : view(rig.add_view("main", "main")) {}
  void listen(std::uint32_t id, const char* event, ListenerTarget target) {
    app.manager().listeners().add_page_record("main", event, {id, std::move(target)});
  }
  static std::string delivery(const char* event, const std::string& payload, std::vector<std::uint32_t> ids) {
    return DeliveryScript(EventMessage{event, payload}).for_ids(ids);
  }

  test_rig::ModuleRig rig;
  ShellHandle& app = rig.app;
  std::shared_ptr<RecordingView> view;
};

TEST_F(WindowEventDelivery, ResizeReachesWindowAndAnyButNotAnyLabel) {
  listen(0, "zarvo://resize", ListenerTarget::window("main"));
  listen(1, "zarvo://resize", ListenerTarget::any_label("main"));
  listen(2, "zarvo://resize", ListenerTarget::any());
  listen(3, "zarvo://resize", ListenerTarget::webview_window("main"));
  emit_resized(app, "main", physical_size(700, 500, 2));
  EXPECT_EQ(view->scripts(),
            std::vector<std::string>{delivery("zarvo://resize", R"({"width":1400,"height":1000})", {0, 2, 3})});
}

// Unlike resize, a drag event also reaches AnyLabel records with the window's label. Id 3 is left
// out because its label is "other".
TEST_F(WindowEventDelivery, DragEventsReachAnyLabelAndAny) {
  listen(0, "zarvo://drag-over", ListenerTarget::window("main"));
  listen(1, "zarvo://drag-over", ListenerTarget::any_label("main"));
  listen(2, "zarvo://drag-over", ListenerTarget::any());
  listen(3, "zarvo://drag-over", ListenerTarget::any_label("other"));
  emit_drag_event(app, "main", DragEvent{DragKind::over, {}, 5, 6});
  EXPECT_EQ(view->scripts(), std::vector<std::string>{delivery(
                                 "zarvo://drag-over", R"({"paths":null,"position":{"x":5.0,"y":6.0}})", {0, 1, 2})});
}

TEST_F(WindowEventDelivery, FocusBlurDestroyedAndScaleChange) {
  listen(0, "zarvo://focus", ListenerTarget::window("main"));
  listen(1, "zarvo://blur", ListenerTarget::window("main"));
  listen(2, "zarvo://destroyed", ListenerTarget::window("main"));
  listen(3, "zarvo://scale-change", ListenerTarget::window("main"));
  emit_focus_changed(app, "main", true);
  emit_focus_changed(app, "main", false);
  emit_scale_changed(app, "main", 2.0, PhysicalSize{2560, 1720});
  emit_destroyed(app, "main");
  EXPECT_EQ(view->scripts(),
            (std::vector<std::string>{delivery("zarvo://focus", "null", {0}), delivery("zarvo://blur", "null", {1}),
                                      delivery("zarvo://scale-change",
                                               R"({"scaleFactor":2.0,"size":{"width":2560,"height":1720}})", {3}),
                                      delivery("zarvo://destroyed", "null", {2})}));
}

// No target filter applies: listeners for the app and for window "other" both hear that "main" was
// created.
TEST_F(WindowEventDelivery, CreatedAnnouncementsGoToEveryListener) {
  listen(0, "zarvo://window-created", ListenerTarget::app());
  listen(1, "zarvo://window-created", ListenerTarget::window("other"));
  announce_created(app, "zarvo://window-created", "main");
  EXPECT_EQ(view->scripts(), std::vector<std::string>{delivery("zarvo://window-created", R"({"label":"main"})", {0, 1})});
}

// The first request returns false but is still delivered to id 0. Once id 2 is added the result
// turns true and the script lists 0 and 2.
TEST_F(WindowEventDelivery, CloseRequestKeepsTheWindowOnlyForWindowListenersWithItsLabel) {
  listen(0, "zarvo://close-requested", ListenerTarget::any());
  listen(1, "zarvo://close-requested", ListenerTarget::any_label("main"));
  EXPECT_FALSE(handle_close_request(app, "main"));
  listen(2, "zarvo://close-requested", ListenerTarget::webview_window("main"));
  EXPECT_TRUE(handle_close_request(app, "main"));
  // No WebviewWindow record names "other", so the window is not kept. The Any record in the view
  // "main" hears this request too, which accounts for the third script.
  EXPECT_FALSE(handle_close_request(app, "other"));
  // Emitted either way; AnyLabel records neither keep the window nor hear it.
  EXPECT_EQ(view->scripts(),
            (std::vector<std::string>{delivery("zarvo://close-requested", "null", {0}),
                                      delivery("zarvo://close-requested", "null", {0, 2}),
                                      delivery("zarvo://close-requested", "null", {0})}));
}

}  // namespace
}  // namespace zarvo
