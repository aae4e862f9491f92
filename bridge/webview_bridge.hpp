// What the web-view set-up asks of the page bridge.  Implemented by the bridge;
// called by the shell's web-view creation on the main thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <webkit2/webkit2.h>

#include "shell/core/shell_handle.hpp"

namespace zarvo {

// Every web view carries its label as object data under this key (a g_strdup'd
// string freed with the view), so scheme requests and script messages can be
// traced back to the registered WebviewHandle.  Script messages name no view,
// so the view's own content manager carries the label under the same key.
inline constexpr const char* webview_label_data_key = "zarvo-webview-label";

// The view's script list in injection order: the web engine layer's "ipc"
// script, the bridge's marker, transport, metadata and core bundle, the
// registry entries' page-initialisation scripts, the page scripts.
std::vector<std::string> bridge_script_list(const ShellHandle& app, std::string_view window_label,
                                            std::string_view webview_label);

// Adds the list to a content manager: top frame only, at document start.
void inject_bridge_scripts(WebKitUserContentManager* content, const std::vector<std::string>& scripts);

// Registers "zarvo" and "ipc" (as secure schemes) on a web context; called
// once per context, when the context is made (a second call does nothing).
void register_bridge_schemes(WebKitWebContext* context, const ShellHandle& app);

// Connects the script-message handler "ipc" of the view's content manager,
// which from then on carries the view's label (webview_label_data_key).
void connect_bridge_message_handler(WebKitUserContentManager* content, const ShellHandle& app,
                                    std::string_view webview_label);

}  // namespace zarvo
