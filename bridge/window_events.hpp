// What the window and web-view code hands to the event system.  Called on the
// main thread from GTK/WebKit signals; none of these throws.
//
// For the window code:
//  - after registering a window and its view: announce_created(app,
//    "zarvo://window-created", label), then the same with
//    "zarvo://webview-created" and the view's label;
//  - configure: emit_resized / emit_moved with PHYSICAL pixels (logical
//    size or position times the window's GTK scale factor; physical_size()
//    and physical_position() do the sum);
//  - focus in/out: emit_focus_changed; scale factor change:
//    emit_scale_changed; destroy: emit_destroyed;
//  - delete-event: return handle_close_request(app, label) from the handler
//    (true keeps the window open);
//  - the view's drag and drop: emit_drag_event with positions in physical
//    pixels;
//  - the desktop's colour-scheme changes name no window: emit nothing for
//    them ("zarvo://theme-changed" reaches no page in this program).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/shell_handle.hpp"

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

struct PhysicalSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct PhysicalPosition {
  std::int32_t x = 0;
  std::int32_t y = 0;
};

// Logical (GTK application) pixels times the scale factor; negative sizes
// count as 0.
PhysicalSize physical_size(int logical_width, int logical_height, int scale_factor);
PhysicalPosition physical_position(int logical_x, int logical_y, int scale_factor);

enum class DragKind { enter, over, drop, leave };

struct DragEvent {
  DragKind kind = DragKind::enter;
  std::vector<std::string> paths;  // enter and drop only
  double x = 0;                    // physical pixels
  double y = 0;
};

// The payloads, as pages receive them.
nlohmann::json resize_payload(PhysicalSize size);
nlohmann::json move_payload(PhysicalPosition position);
nlohmann::json scale_change_payload(double scale_factor, PhysicalSize size);
nlohmann::json drag_payload(const DragEvent& drag);
std::string_view drag_event_name(DragKind kind);

// "zarvo://resize", "zarvo://move", "zarvo://focus", "zarvo://blur",
// "zarvo://scale-change", "zarvo://destroyed", "zarvo://close-requested" ...
// to the listeners of kind Any, and of kind Window or WebviewWindow with the
// window's label.
void emit_window_event(const ShellHandle& app, std::string_view window_label, std::string_view event,
                       const nlohmann::json& payload);

// "zarvo://window-created" / "zarvo://webview-created" with {"label"}, to
// every listener.
void announce_created(const ShellHandle& app, std::string_view event, std::string_view label);

// True when a page has taken closing of this window over (a close-requested
// listener of kind Window or WebviewWindow with this label).
bool close_is_taken_over(const ShellHandle& app, std::string_view window_label);
bool close_is_taken_over(const ListenerRegistry& listeners, std::string_view window_label);

void emit_resized(const ShellHandle& app, std::string_view window_label, PhysicalSize size);
void emit_moved(const ShellHandle& app, std::string_view window_label, PhysicalPosition position);
void emit_focus_changed(const ShellHandle& app, std::string_view window_label, bool focused);
void emit_scale_changed(const ShellHandle& app, std::string_view window_label, double scale_factor,
                        PhysicalSize size);
void emit_destroyed(const ShellHandle& app, std::string_view window_label);

// A close request of the window: looks whether a page has taken closing
// over, then emits "zarvo://close-requested" either way.  Returns true when
// the window must stay open (a GTK delete-event handler returns it as is).
bool handle_close_request(const ShellHandle& app, std::string_view window_label);

// Drag events of a view that is its window's content go to the listeners of
// kind Any and to those with the window's label.
void emit_drag_event(const ShellHandle& app, std::string_view window_label, const DragEvent& drag);

}  // namespace zarvo
