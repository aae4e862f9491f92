// The framework's window and web-view events: their names, the drag events'
// payloads, and the close rule (whether a page has taken closing over).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace zarvo {

class ListenerRegistry;

inline constexpr std::string_view window_created_event = "zarvo://window-created";
inline constexpr std::string_view webview_created_event = "zarvo://webview-created";
inline constexpr std::string_view resize_event = "zarvo://resize";
inline constexpr std::string_view move_event = "zarvo://move";
inline constexpr std::string_view close_requested_event = "zarvo://close-requested";
inline constexpr std::string_view destroyed_event = "zarvo://destroyed";
inline constexpr std::string_view focus_event = "zarvo://focus";
inline constexpr std::string_view blur_event = "zarvo://blur";
inline constexpr std::string_view scale_change_event = "zarvo://scale-change";
inline constexpr std::string_view theme_changed_event = "zarvo://theme-changed";
inline constexpr std::string_view drag_enter_event = "zarvo://drag-enter";
inline constexpr std::string_view drag_over_event = "zarvo://drag-over";
inline constexpr std::string_view drag_drop_event = "zarvo://drag-drop";
inline constexpr std::string_view drag_leave_event = "zarvo://drag-leave";

enum class DragKind { enter, over, drop, leave };

struct DragEvent {
  DragKind kind = DragKind::enter;
  std::vector<std::string> paths;  // enter and drop only
  double x = 0;                    // physical pixels
  double y = 0;
};

nlohmann::json drag_payload(const DragEvent& drag);
std::string_view drag_event_name(DragKind kind);

// True when a page has taken closing of this window over: a close-requested
// listener of kind Window or WebviewWindow with this label.
bool close_is_taken_over(const ListenerRegistry& listeners, std::string_view window_label);

}  // namespace zarvo
