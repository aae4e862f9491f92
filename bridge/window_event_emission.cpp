/*
 * Turns window changes into named events for page listeners. The functions for single events
 * choose a name and payload and go through emit_window_event, which filters by window label;
 * creation notices go out unfiltered and drag events to a label target. Emissions run inside
 * emit_quietly, which drops their exceptions, and a close request also asks the listener registry
 * whether the window stays open.
 */
#include "bridge/window_event_emission.hpp"

#include "shell/core/app_manager.hpp"
#include "shell/core/event_emission.hpp"
#include "shell/core/pixel_json.hpp"

namespace zarvo {

namespace {

// Failures of the framework's own emissions reach nobody: the names are
// constants that pass the rule and the payloads are written by us.
template <class F>
void emit_quietly(F&& emit) noexcept {
  // The cast discards any result, and also accepts a callable that returns nothing, as
  // handle_close_request passes.
  try {
    (void)std::forward<F>(emit)();
  } catch (...) {
    // Never let an exception out into a GTK signal handler.
  }
}

}  // namespace

nlohmann::ordered_json resize_payload(PhysicalSize size) { return size_json(size); }

nlohmann::ordered_json move_payload(PhysicalPosition position) { return position_json(position); }

nlohmann::ordered_json scale_change_payload(double scale_factor, PhysicalSize size) {
  // The ordered type keeps "scaleFactor" ahead of "size" in the text pages receive.
  return {{"scaleFactor", scale_factor}, {"size", size_json(size)}};
}

void emit_window_event(const ShellHandle& app, std::string_view window_label, std::string_view event,
                       const nlohmann::ordered_json& payload) {
  // The label is copied inside the lambda, so a failed allocation there is swallowed too.
  emit_quietly([&] { return emit_filtered(app.manager(), EventFilter::window(std::string(window_label)), event, payload); });
}

void announce_created(const ShellHandle& app, std::string_view event, std::string_view label) {
  emit_quietly([&] { return emit_event(app.manager(), event, nlohmann::json{{"label", label}}); });
}

bool close_is_taken_over(const ShellHandle& app, std::string_view window_label) {
  // The argument type picks the overload that takes the listener registry, so this does not call
  // itself.
  return close_is_taken_over(app.manager().listeners(), window_label);
}

void emit_resized(const ShellHandle& app, std::string_view window_label, PhysicalSize size) {
  emit_window_event(app, window_label, resize_event, resize_payload(size));
}

void emit_moved(const ShellHandle& app, std::string_view window_label, PhysicalPosition position) {
  emit_window_event(app, window_label, move_event, move_payload(position));
}

void emit_focus_changed(const ShellHandle& app, std::string_view window_label, bool focused) {
  // The payload is JSON null: the event name alone tells gained from lost focus.
  emit_window_event(app, window_label, focused ? focus_event : blur_event, nullptr);
}

void emit_scale_changed(const ShellHandle& app, std::string_view window_label, double scale_factor,
                        PhysicalSize size) {
  emit_window_event(app, window_label, scale_change_event, scale_change_payload(scale_factor, size));
}

void emit_destroyed(const ShellHandle& app, std::string_view window_label) {
  emit_window_event(app, window_label, destroyed_event, nullptr);
}

bool handle_close_request(const ShellHandle& app, std::string_view window_label) {
  // Stays false if the lookup throws, so a failure lets the window close.
  bool keep_open = false;
  // Asked before the event goes out, so nothing listeners do in response can change this answer.
  emit_quietly([&] { keep_open = close_is_taken_over(app, window_label); });
  emit_window_event(app, window_label, close_requested_event, nullptr);
  return keep_open;
}

void emit_drag_event(const ShellHandle& app, std::string_view window_label, const DragEvent& drag) {
  emit_quietly([&] {
    // Name and payload are built inside the lambda, which puts their exceptions under the same
    // catch.
    return emit_event_to(app.manager(), ListenerTarget::any_label(std::string(window_label)),
                         drag_event_name(drag.kind), drag_payload(drag));
  });
}

}  // namespace zarvo
