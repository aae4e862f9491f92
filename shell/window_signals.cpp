#include "shell/window_signals.hpp"

#include <gtk/gtk.h>

#include <optional>
#include <utility>

#include "bridge/window_event_emission.hpp"
#include "shell/base/callback_guard.hpp"
#include "shell/core/app_manager.hpp"
#include "shell/core/module.hpp"

namespace zarvo {

namespace {

struct WindowSignals {
  ShellHandle app;
  std::weak_ptr<WindowHandle> window;
  std::string label;
  // What the move and resize events last told pages.
  std::optional<std::pair<int, int>> last_size;
  std::optional<std::pair<int, int>> last_position;

  void update(auto&& fn) {
    if (auto w = window.lock()) w->state().update(fn);
  }
};

// Registry entries see every window event as a run event too.
void tell_registry(WindowSignals& s, std::string_view event) {
  s.app.deliver_run_event(RunEvent{RunEventKind::window_event, s.label, std::string(event)});
}

// The frame rectangle, decorations included; the inner one when the window
// has no desktop window yet.
void read_outer(GtkWidget* widget, WindowState& state) {
  GdkWindow* gdk = gtk_widget_get_window(widget);
  if (!gdk) {
    state.outer_position = state.inner_position;
    state.outer_size = state.inner_size;
    return;
  }
  GdkRectangle frame{};
  gdk_window_get_frame_extents(gdk, &frame);
  state.outer_position = {frame.x, frame.y};
  state.outer_size = {frame.width, frame.height};
}

gboolean on_configure(GtkWidget* widget, GdkEventConfigure* event, gpointer data) {
  guarded("window configure", [&] {
    auto& s = *static_cast<WindowSignals*>(data);
    s.update([&](WindowState& state) {
      state.inner_position = {event->x, event->y};
      state.inner_size = {event->width, event->height};
      read_outer(widget, state);
    });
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

gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  guarded("window state", [&] {
    const GdkWindowState now = event->new_window_state;
    static_cast<WindowSignals*>(data)->update([&](WindowState& state) {
      state.maximized = (now & GDK_WINDOW_STATE_MAXIMIZED) != 0;
      state.minimized = (now & GDK_WINDOW_STATE_ICONIFIED) != 0;
      state.always_on_top = (now & GDK_WINDOW_STATE_ABOVE) != 0;
    });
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
    s.update([&](WindowState& state) { state.scale_factor = scale; });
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
    if (auto window = s.window.lock()) window->on_destroyed();
    auto& windows = s.app.manager().windows();
    windows.erase(s.label);
    // The last window gone ends the run.
    if (windows.all().empty()) s.app.request_exit(0);
  });
}

}  // namespace

void fill_window_state(WindowHandle& window, const WindowSpec& spec) {
  GtkWindow* native = window.native();
  if (!native) return;
  GtkWidget* widget = GTK_WIDGET(native);
  window.state().update([&](WindowState& state) {
    state.scale_factor = gtk_widget_get_scale_factor(widget);
    int x = 0, y = 0, width = 0, height = 0;
    gtk_window_get_position(native, &x, &y);
    gtk_window_get_size(native, &width, &height);
    state.inner_position = {x, y};
    state.inner_size = {width, height};
    if (GdkWindow* gdk = gtk_widget_get_window(widget)) {
      gdk_window_get_origin(gdk, &x, &y);
      state.inner_position = {x, y};
    }
    read_outer(widget, state);
    state.maximized = gtk_window_is_maximized(native);
    state.minimized = false;
    state.always_on_top = spec.always_on_top;
    if (spec.fullscreen) state.fullscreen = FullscreenMode{};
    state.preferred_theme = spec.theme;
  });
}

void connect_window_signals(const ShellHandle& app, const WindowRef& window) {
  GtkWindow* native = window ? window->native() : nullptr;
  if (!native) return;
  auto* s = new WindowSignals{app, window, window->label(), std::nullopt, std::nullopt};
  g_object_set_data_full(G_OBJECT(native), "zarvo-window-signals", s,
                         [](gpointer p) { delete static_cast<WindowSignals*>(p); });
  g_signal_connect(native, "configure-event", G_CALLBACK(on_configure), s);
  g_signal_connect(native, "window-state-event", G_CALLBACK(on_window_state), s);
  g_signal_connect(native, "focus-in-event", G_CALLBACK(on_focus_in), s);
  g_signal_connect(native, "focus-out-event", G_CALLBACK(on_focus_out), s);
  g_signal_connect(native, "notify::scale-factor", G_CALLBACK(on_scale), s);
  g_signal_connect(native, "delete-event", G_CALLBACK(on_delete), s);
  g_signal_connect(native, "destroy", G_CALLBACK(on_destroy), s);
}

}  // namespace zarvo
