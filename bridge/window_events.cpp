/*
 * Turns window and drag happenings into named events with JSON payloads and passes them to the
 * event emitter. The pixel and payload helpers are pure functions. The window emitters pick a name
 * and payload and go through emit_window_event, while creation and drag events use routes with a
 * different choice of listeners. All routes end in guarded, which drops the result and swallows
 * exceptions. The one piece of state read here is the listener registry, for deciding whether a
 * close request keeps the window open.
 */
#include "bridge/window_events.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "bridge/event_emit.hpp"
#include "bridge/listener_registry.hpp"
#include "shell/app_manager.hpp"

namespace zarvo {

namespace {

// The product is taken in 64 bits and capped, so it cannot wrap: 1280 at scale 2 gives 2560, while
// 2147483647 at scale 3 gives 4294967295. A scale of zero or less gives 0.
std::uint32_t scaled_size(int logical, int scale) {
  if (logical <= 0 || scale <= 0) return 0;
  const auto product = static_cast<std::int64_t>(logical) * scale;
  return static_cast<std::uint32_t>(std::min<std::int64_t>(product, std::numeric_limits<std::uint32_t>::max()));
}

// Unlike a size, a coordinate keeps its sign, so -100 at scale 2 gives -200. A scale below 1
// counts as 1, which leaves the position unscaled instead of moving it to 0.
std::int32_t scaled_coordinate(int logical, int scale) {
  const auto product = static_cast<std::int64_t>(logical) * std::max(scale, 1);
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(product, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

// A list of pairs that each start with a string becomes a JSON object, not an array; the other
// payload builders rely on this too.
nlohmann::json size_json(PhysicalSize size) { return {{"width", size.width}, {"height", size.height}}; }

// Failures of the framework's own emissions reach nobody: the names are
// constants that pass the rule and the payloads are written by us.
template <class F>
void guarded(F&& emit) {
  try {
    (void)std::forward<F>(emit)();
  } catch (...) {
    // Never let an exception out into a GTK signal handler.
  }
}

}  // namespace

PhysicalSize physical_size(int logical_width, int logical_height, int scale_factor) {
  return {scaled_size(logical_width, scale_factor), scaled_size(logical_height, scale_factor)};
}

PhysicalPosition physical_position(int logical_x, int logical_y, int scale_factor) {
  return {scaled_coordinate(logical_x, scale_factor), scaled_coordinate(logical_y, scale_factor)};
}

nlohmann::json resize_payload(PhysicalSize size) { return size_json(size); }

nlohmann::json move_payload(PhysicalPosition position) { return {{"x", position.x}, {"y", position.y}}; }

// The size is nested: scale 2 with 2560 by 1720 gives
// {"scaleFactor":2.0,"size":{"width":2560,"height":1720}}.
nlohmann::json scale_change_payload(double scale_factor, PhysicalSize size) {
  return {{"scaleFactor", scale_factor}, {"size", size_json(size)}};
}

std::string_view drag_event_name(DragKind kind) {
  switch (kind) {
    case DragKind::enter:
      return drag_enter_event;
    case DragKind::over:
      return drag_over_event;
    case DragKind::drop:
      return drag_drop_event;
    case DragKind::leave:
      return drag_leave_event;
  }
  // Reached only by a value outside the enumeration, since each named kind returns above.
  return drag_leave_event;
}

nlohmann::json drag_payload(const DragEvent& drag) {
  if (drag.kind == DragKind::leave) return nullptr;
  // JSON has no form for infinity or NaN, so such a coordinate is sent as 0.0 and the page still
  // receives a number.
  nlohmann::json position = {{"x", std::isfinite(drag.x) ? drag.x : 0.0}, {"y", std::isfinite(drag.y) ? drag.y : 0.0}};
  nlohmann::json paths = nullptr;
  // For "over" the paths stay null even if the event carries some. An enter or drop without files
  // gives an empty array instead, so pages can tell the two apart.
  if (drag.kind != DragKind::over) paths = drag.paths;
  return {{"paths", std::move(paths)}, {"position", std::move(position)}};
}

void emit_window_event(const ShellHandle& app, std::string_view window_label, std::string_view event,
                       const nlohmann::json& payload) {
  guarded([&] { return emit_filtered(app.manager(), EventFilter::window(std::string(window_label)), event, payload); });
}

void announce_created(const ShellHandle& app, std::string_view event, std::string_view label) {
  guarded([&] { return emit_event(app.manager(), event, nlohmann::json{{"label", label}}); });
}

bool close_is_taken_over(const ShellHandle& app, std::string_view window_label) {
  return close_is_taken_over(app.manager().listeners(), window_label);
}

bool close_is_taken_over(const ListenerRegistry& listeners, std::string_view window_label) {
  try {
    // The records of all views are searched, not just those of the window's own view: a listener
    // in another view counts if its target carries this label. A listener of kind Any does not
    // count, although it receives the event.
    return listeners.with_page_records([&](const PageRecords& records) {
      for (const auto& [view_label, events] : records) {
        auto it = events.find(close_requested_event);
        if (it == events.end()) continue;
        for (const auto& [id, target] : it->second) {
          const bool window_kind = target.kind == TargetKind::window || target.kind == TargetKind::webview_window;
          if (window_kind && target.label == window_label) return true;
        }
      }
      return false;
    });
  } catch (...) {
    // If the lookup fails, the window counts as not taken over, so an error here cannot keep it
    // from closing.
    return false;
  }
}

void emit_resized(const ShellHandle& app, std::string_view window_label, PhysicalSize size) {
  emit_window_event(app, window_label, resize_event, resize_payload(size));
}

void emit_moved(const ShellHandle& app, std::string_view window_label, PhysicalPosition position) {
  emit_window_event(app, window_label, move_event, move_payload(position));
}

void emit_focus_changed(const ShellHandle& app, std::string_view window_label, bool focused) {
  // The new state is told by the event name alone; the payload is JSON null.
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
  // Asked before the event goes out, so the answer rests on the listeners present when the request
  // came, whatever they do in response to it.
  const bool keep_open = close_is_taken_over(app, window_label);
  emit_window_event(app, window_label, close_requested_event, nullptr);
  return keep_open;
}

void emit_drag_event(const ShellHandle& app, std::string_view window_label, const DragEvent& drag) {
  // The payload is built inside the guarded call, so a failure while copying the paths is
  // swallowed as well.
  guarded([&] {
    return emit_event_to(app.manager(), ListenerTarget::any_label(std::string(window_label)),
                         drag_event_name(drag.kind), drag_payload(drag));
  });
}

}  // namespace zarvo
