#include "shell/window_signals.hpp"

#include <cstdint>
#include <optional>

#include "bridge/window_events.hpp"
#include "shell/app_manager.hpp"
#include "shell/callback_guard.hpp"
#include "shell/event_loop.hpp"
#include "shell/main_window.hpp"

namespace zarvo {

namespace {

struct WindowSignals {
  ShellHandle app;
  std::string label;
  std::optional<std::pair<int, int>> last_size;
  std::optional<std::pair<int, int>> last_position;
};

// Registry entries see every window event as a run event too.
void tell_registry(WindowSignals& s, std::string_view event) {
  s.app.deliver_run_event(RunEvent{RunEventKind::window_event, s.label, std::string(event)});
}

gboolean on_configure(GtkWidget* widget, GdkEventConfigure* event, gpointer data) {
  guarded("window configure", [&] {
    auto& s = *static_cast<WindowSignals*>(data);
    int scale = gtk_widget_get_scale_factor(widget);
    std::pair<int, int> position{event->x, event->y};
    std::pair<int, int> size{event->width, event->height};
    if (s.last_position != position) {
      s.last_position = position;
      emit_moved(s.app, s.label, physical_position(event->x, event->y, scale));
      tell_registry(s, move_event);
    }
    if (s.last_size != size) {
      s.last_size = size;
      emit_resized(s.app, s.label, physical_size(event->width, event->height, scale));
      tell_registry(s, resize_event);
    }
  });
  return FALSE;
}

void focus_changed(gpointer data, bool focused) {
  guarded("window focus", [&] {
    auto& s = *static_cast<WindowSignals*>(data);
    emit_focus_changed(s.app, s.label, focused);
    tell_registry(s, focused ? focus_event : blur_event);
  });
}

gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer data) {
  focus_changed(data, true);
  return FALSE;
}

gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer data) {
  focus_changed(data, false);
  return FALSE;
}

void on_scale(GObject* object, GParamSpec*, gpointer data) {
  guarded("window scale", [&] {
    auto& s = *static_cast<WindowSignals*>(data);
    GtkWidget* widget = GTK_WIDGET(object);
    int scale = gtk_widget_get_scale_factor(widget);
    int w = 0, h = 0;
    gtk_window_get_size(GTK_WINDOW(widget), &w, &h);
    emit_scale_changed(s.app, s.label, static_cast<double>(scale), physical_size(w, h, scale));
    tell_registry(s, scale_change_event);
  });
}

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  return guarded("window close request", [&]() -> gboolean {
    auto& s = *static_cast<WindowSignals*>(data);
    bool keep = handle_close_request(s.app, s.label);
    tell_registry(s, close_requested_event);
    return keep ? TRUE : FALSE;
  }, FALSE);
}

void on_destroy(GtkWidget*, gpointer data) {
  guarded("window destroyed", [&] {
    auto& s = *static_cast<WindowSignals*>(data);
    emit_destroyed(s.app, s.label);
    tell_registry(s, destroyed_event);
    auto& windows = s.app.manager().windows();
    if (auto window = std::dynamic_pointer_cast<WindowImpl>(windows.find(s.label))) window->on_destroyed();
    windows.erase(s.label);
    // The last window gone ends the run.
    if (windows.all().empty()) s.app.request_exit(0);
  });
}

}  // namespace

void connect_window_signals(GtkWindow* window, const ShellHandle& app, const std::string& label) {
  auto* s = new WindowSignals{app, label, std::nullopt, std::nullopt};
  g_object_set_data_full(G_OBJECT(window), "zarvo-window-signals", s,
                         [](gpointer p) { delete static_cast<WindowSignals*>(p); });
  g_signal_connect(window, "configure-event", G_CALLBACK(on_configure), s);
  g_signal_connect(window, "focus-in-event", G_CALLBACK(on_focus_in), s);
  g_signal_connect(window, "focus-out-event", G_CALLBACK(on_focus_out), s);
  g_signal_connect(window, "notify::scale-factor", G_CALLBACK(on_scale), s);
  g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), s);
  g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), s);
}

}  // namespace zarvo
