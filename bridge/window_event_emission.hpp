// What the window and web-view code hands to the event system.  Called on the
// main thread from GTK/WebKit signals; none of these throws.
//
// For the window code:
//  - after registering a window and its view: announce_created(app,
//    "zarvo://window-created", label), then the same with
//    "zarvo://webview-created" and the view's label;
//  - configure: emit_resized / emit_moved with PHYSICAL pixels
//    (physical_size() and physical_position() of the core do the sum);
//  - focus in/out: emit_focus_changed; scale factor change:
//    emit_scale_changed; destroy: emit_destroyed;
//  - delete-event: return handle_close_request(app, label) from the handler
//    (true keeps the window open);
//  - the view's drag and drop: emit_drag_event with positions in physical
//    pixels;
//  - the desktop's colour-scheme changes name no window: emit nothing for
//    them ("zarvo://theme-changed" reaches no page in this program).
#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

#include "bridge/events/window_events.hpp"
#include "shell/core/physical_pixels.hpp"
#include "shell/core/shell_handle.hpp"

namespace zarvo {

// The payloads, as pages receive them.
nlohmann::ordered_json resize_payload(PhysicalSize size);
nlohmann::ordered_json move_payload(PhysicalPosition position);
nlohmann::ordered_json scale_change_payload(double scale_factor, PhysicalSize size);

// "zarvo://resize", "zarvo://move", "zarvo://focus", "zarvo://blur",
// "zarvo://scale-change", "zarvo://destroyed", "zarvo://close-requested" ...
// to the listeners of kind Any, and of kind Window or WebviewWindow with the
// window's label.
void emit_window_event(const ShellHandle& app, std::string_view window_label, std::string_view event,
                       const nlohmann::ordered_json& payload);

// "zarvo://window-created" / "zarvo://webview-created" with {"label"}, to
// every listener.
void announce_created(const ShellHandle& app, std::string_view event, std::string_view label);

bool close_is_taken_over(const ShellHandle& app, std::string_view window_label);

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
