/*
 * Answers pages' questions about web views. The list comes straight from the application's
 * registry, read under its lock on the worker. Position and size share one helper, which resolves
 * the target view on the worker, then asks the main thread for the geometry and waits for the
 * answer. The factory at the end hands out the module that holds the command table.
 */
#include "modules/webview_module.hpp"

#include <gtk/gtk.h>

#include <optional>
#include <string>

#include "shell/core/app_manager.hpp"
#include "shell/core/call_args.hpp"
#include "shell/core/call_target.hpp"
#include "shell/core/command_module.hpp"
#include "shell/core/pixel_json.hpp"

namespace zarvo {

namespace {

using nlohmann::ordered_json;

CommandResult get_all_webviews(const CommandCall& c) {
  // Builds the whole array while the registry is locked, so no view can be added or removed
  // halfway through the list.
  return c.app.manager().webviews().with_lock([](const auto& entries) {
    ordered_json views = ordered_json::array();
    for (const auto& [label, view] : entries)
      views.push_back(ordered_json{{"windowLabel", view->window_label()}, {"label", label}});
    return views;
  });
}

// Main thread: the answer from the view and the scale factor of its window;
// none when either is gone.
using ViewQuery = std::optional<ordered_json> (*)(const WebviewHandle&, int scale_factor);

CommandResult ask_view(const CommandCall& c, ViewQuery query) {
  auto label = optional_arg<std::string>(c.call, "label");
  if (!label) return std::unexpected(label.error());
  auto view = resolve_target_view(c.app, c.call, *label);
  if (!view) return std::unexpected(view.error());
  // The task holds its own copy of the view reference, because it runs on the main thread and not
  // in this call.
  auto answer = c.app.ask_main([app = c.app, view = *view, query]() -> std::optional<ordered_json> {
    // Life is checked here and not before sending, since the view or its window can go while the
    // request waits.
    if (!view->alive()) return std::nullopt;
    WindowRef window = app.manager().windows().find(view->window_label());
    if (!window || !window->alive()) return std::nullopt;
    return query(*view, window->state().get().scale_factor);
  });
  if (!answer) return std::unexpected(CommandError(answer.error()));
  return std::move(*answer);
}

// The view fills its window's content area: its corner is the area's.
std::optional<ordered_json> view_position(const WebviewHandle&, int scale_factor) {
  return position_json(physical_position(0, 0, scale_factor));
}

std::optional<ordered_json> view_size(const WebviewHandle& view, int scale_factor) {
  WebKitWebView* native = view.native();
  if (!native) return std::nullopt;
  GtkWidget* widget = GTK_WIDGET(native);
  // GTK allocations are in application pixels: 800 by 600 at scale factor 2 covers 1600 by 1200
  // device pixels.
  return size_json(
      physical_size(gtk_widget_get_allocated_width(widget), gtk_widget_get_allocated_height(widget), scale_factor));
}

class WebviewModule final : public CommandModule {
 public:
  // Every web-view command runs as a task of the asynchronous run time.
  WebviewModule()
      : CommandModule("webview",
                      {
                          {"get_all_webviews", RunsOn::worker, get_all_webviews},
                          {"webview_position", RunsOn::worker, [](const CommandCall& c) { return ask_view(c, view_position); }},
                          {"webview_size", RunsOn::worker, [](const CommandCall& c) { return ask_view(c, view_size); }},
                      }) {}
};

}  // namespace

std::shared_ptr<Module> make_webview_module() { return std::make_shared<WebviewModule>(); }

}  // namespace zarvo
