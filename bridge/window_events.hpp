// What the window and web-view code hands to the event system.  Implemented
// by the events work; called on the main thread from GTK/WebKit signals.
#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

#include "shell/shell_handle.hpp"

namespace zarvo {

// "zarvo://resize", "zarvo://move", "zarvo://focus", "zarvo://blur",
// "zarvo://scale-change", "zarvo://destroyed", "zarvo://close-requested", the
// drag events ... to the listeners that the event's filter admits.
void emit_window_event(const ShellHandle& app, std::string_view window_label, std::string_view event,
                       const nlohmann::json& payload);

// "zarvo://window-created" / "zarvo://webview-created" with {"label"}.
void announce_created(const ShellHandle& app, std::string_view event, std::string_view label);

// True when a page has taken closing of this window over (a close-requested
// listener of kind Window or WebviewWindow with this label).
bool close_is_taken_over(const ShellHandle& app, std::string_view window_label);

}  // namespace zarvo
