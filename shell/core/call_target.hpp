// The window or web view a call acts on: the one its "label" names, or,
// when the label is absent, null or empty, the caller's own.
#pragma once

#include <expected>
#include <optional>
#include <string>

#include "shell/core/module_call.hpp"
#include "shell/core/shell_handle.hpp"
#include "shell/core/window_handle.hpp"

namespace zarvo {

// The calling window is the one that holds the calling web view.  One lookup
// under the window registry's lock; the error is "window not found".
std::expected<WindowRef, std::string> resolve_target_window(const ShellHandle& app, const ModuleCall& call,
                                                            const std::optional<std::string>& label);

// The error is "webview not found".
std::expected<WebviewRef, std::string> resolve_target_view(const ShellHandle& app, const ModuleCall& call,
                                                           const std::optional<std::string>& label);

}  // namespace zarvo
