#include "bridge/events/window_events.hpp"

#include <cmath>

#include "bridge/events/listener_registry.hpp"

namespace zarvo {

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
  return drag_leave_event;
}

nlohmann::json drag_payload(const DragEvent& drag) {
  if (drag.kind == DragKind::leave) return nullptr;
  nlohmann::json position = {{"x", std::isfinite(drag.x) ? drag.x : 0.0}, {"y", std::isfinite(drag.y) ? drag.y : 0.0}};
  nlohmann::json paths = nullptr;
  if (drag.kind != DragKind::over) paths = drag.paths;
  return {{"paths", std::move(paths)}, {"position", std::move(position)}};
}

bool close_is_taken_over(const ListenerRegistry& listeners, std::string_view window_label) {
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
}

}  // namespace zarvo
