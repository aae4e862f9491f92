#include "shell/core/call_target.hpp"

#include "shell/core/app_manager.hpp"

namespace zarvo {

namespace {

bool names_the_caller(const std::optional<std::string>& label) { return !label || label->empty(); }

}  // namespace

std::expected<WindowRef, std::string> resolve_target_window(const ShellHandle& app, const ModuleCall& call,
                                                            const std::optional<std::string>& label) {
  WindowRef window;
  if (!names_the_caller(label))
    window = app.manager().windows().find(*label);
  else if (call.view)
    window = app.manager().windows().find(call.view->window_label());
  if (!window) return std::unexpected(std::string("window not found"));
  return window;
}

std::expected<WebviewRef, std::string> resolve_target_view(const ShellHandle& app, const ModuleCall& call,
                                                           const std::optional<std::string>& label) {
  WebviewRef view = names_the_caller(label) ? call.view : app.manager().webviews().find(*label);
  if (!view) return std::unexpected(std::string("webview not found"));
  return view;
}

}  // namespace zarvo
