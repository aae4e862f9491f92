#include "shell/main_window.hpp"

#include <gdk/gdkwayland.h>

#include "bridge/window_event_emission.hpp"
#include "shell/core/app_manager.hpp"
#include "shell/core/color_scheme.hpp"
#include "shell/data_directory.hpp"
#include "shell/webview.hpp"
#include "shell/window_label.hpp"
#include "shell/window_signals.hpp"
#include "shell/window_style.hpp"

namespace zarvo {

namespace {

// GTK reads the colon as the split between the left and right ends of the title bar; a window that
// cannot be resized loses its maximize button.
constexpr const char* resizable_layout = "menu:minimize,maximize,close";
constexpr const char* fixed_layout = "menu:minimize,close";

// Wayland: the window gets a title bar of its own.
void add_header_bar(GtkWindow* window, const WindowSpec& spec) {
  GtkWidget* bar = gtk_header_bar_new();
  gtk_header_bar_set_title(GTK_HEADER_BAR(bar), spec.title.c_str());
  gtk_header_bar_set_show_close_button(GTK_HEADER_BAR(bar), TRUE);
  gtk_header_bar_set_decoration_layout(GTK_HEADER_BAR(bar), resizable_layout);
  GtkWidget* box = gtk_event_box_new();
  gtk_event_box_set_above_child(GTK_EVENT_BOX(box), TRUE);
  gtk_widget_set_visible(box, TRUE);
  gtk_widget_set_can_focus(box, FALSE);
  gtk_container_add(GTK_CONTAINER(box), bar);
  gtk_window_set_titlebar(window, box);
  // The bar starts with the maximize button, so a fixed-size window depends on this handler: it
  // must be connected before create_configured_window calls gtk_window_set_resizable. The bar is
  // passed without a reference; the window holds it through the event box.
  g_signal_connect(window, "notify::resizable", G_CALLBACK(+[](GObject* w, GParamSpec*, gpointer b) {
                     gboolean resizable = gtk_window_get_resizable(GTK_WINDOW(w));
                     gtk_header_bar_set_decoration_layout(GTK_HEADER_BAR(b),
                                                          resizable ? resizable_layout : fixed_layout);
                   }),
                   bar);
}

// A missing side of a pair gets a neutral bound: min_width 400 alone gives a minimum of 400 by 0,
// max_width 800 alone a maximum of 800 by 32767. With no bounds at all, GTK is not called.
void apply_geometry(GtkWindow* window, const WindowSpec& spec) {
  GdkGeometry geometry{};
  int mask = 0;
  if (spec.min_width || spec.min_height) {
    geometry.min_width = static_cast<int>(spec.min_width.value_or(0));
    geometry.min_height = static_cast<int>(spec.min_height.value_or(0));
    mask |= GDK_HINT_MIN_SIZE;
  }
  if (spec.max_width || spec.max_height) {
    geometry.max_width = static_cast<int>(spec.max_width.value_or(G_MAXINT16));
    geometry.max_height = static_cast<int>(spec.max_height.value_or(G_MAXINT16));
    mask |= GDK_HINT_MAX_SIZE;
  }
  if (mask != 0) gtk_window_set_geometry_hints(window, nullptr, &geometry, static_cast<GdkWindowHints>(mask));
}

}  // namespace

std::expected<void, std::string> create_configured_window(const ShellHandle& app, GtkApplication* gtk_app,
                                                          const WindowSpec& spec) {
  AppManager& manager = app.manager();

  // 1. The view description: label, data directory.
  if (auto ok = check_window_label(spec.label); !ok) return ok;
  std::optional<std::filesystem::path> data_dir;
  if (spec.data_directory) {
    data_dir = std::filesystem::path(*spec.data_directory);
  } else if (auto base = user_local_data_dir()) {
    data_dir = *base / manager.config().identifier;
  }
  if (data_dir && !spec.incognito) {
    if (auto made = ensure_directory(*data_dir); !made) return std::unexpected(made.error());
  }
  if (spec.incognito) data_dir.reset();

  // 2. The window description.
  if (manager.windows().contains(spec.label))
    return std::unexpected("a window with label `" + spec.label + "` already exists");

  // 3. The GTK window.
  GtkWidget* widget = gtk_application_window_new(gtk_app);
  if (widget == nullptr) return std::unexpected(std::string("runtime error: failed to create window"));
  GtkWindow* window = GTK_WINDOW(widget);
  gtk_window_set_accept_focus(window, spec.focus && spec.focusable);
  GdkDisplay* display = gtk_widget_get_display(widget);
  if (display != nullptr && GDK_IS_WAYLAND_DISPLAY(display)) add_header_bar(window, spec);

  gtk_window_set_default_size(window, 1, 1);
  gtk_window_resize(window, static_cast<int>(spec.width), static_cast<int>(spec.height));
  if (spec.maximized) {
    g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, +[](gpointer w) -> gboolean {
                      gtk_window_maximize(GTK_WINDOW(w));
                      return G_SOURCE_REMOVE;
                    }, g_object_ref(window), g_object_unref);
  } else {
    gtk_window_set_resizable(window, spec.resizable);
  }
  gtk_window_set_deletable(window, spec.closable);
  apply_geometry(window, spec);
  if (spec.x && spec.y) gtk_window_move(window, static_cast<int>(*spec.x), static_cast<int>(*spec.y));
  if (spec.transparent) {
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(widget)))
      gtk_widget_set_visual(widget, visual);
    gtk_widget_set_app_paintable(widget, TRUE);
  }
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_container_add(GTK_CONTAINER(window), box);
  gtk_window_set_title(window, spec.title.c_str());
  if (spec.fullscreen) gtk_window_fullscreen(window);
  gtk_widget_set_visible(widget, spec.visible);
  gtk_window_set_decorated(window, spec.decorations);
  if (spec.always_on_bottom) gtk_window_set_keep_below(window, TRUE);
  if (spec.always_on_top) gtk_window_set_keep_above(window, TRUE);
  if (spec.visible_on_all_workspaces) gtk_window_stick(window);
  if (spec.theme) {
    apply_color_scheme(*spec.theme == Theme::dark ? 1 : 0);
  } else if (auto scheme = read_portal_color_scheme()) {
    apply_color_scheme(*scheme);
  }
  if (spec.visible) {
    gtk_widget_show_all(widget);
  } else {
    gtk_widget_hide(widget);
  }
  auto handle = std::make_shared<WindowHandle>(spec.label, window, GTK_BOX(box));
  fill_window_state(*handle, spec);
  app.send_to_main([app, weak = std::weak_ptr<WindowHandle>(handle)] {
    if (auto w = weak.lock()) connect_window_signals(app, w);
  });
  if (const auto& icon = manager.window_icon()) apply_window_icon(window, *icon);
  gtk_window_set_skip_taskbar_hint(window, spec.skip_taskbar);
  if (spec.background_color) {
    app.send_to_main([weak = std::weak_ptr<WindowHandle>(handle), color = *spec.background_color] {
      if (auto w = weak.lock(); w && w->native()) apply_background(w->native(), color);
    });
  }

  // 4. The web view.
  auto view = create_webview(app, spec, GTK_BOX(box), spec.label, data_dir);
  if (!view) {
    gtk_widget_destroy(widget);
    return std::unexpected(view.error());
  }

  // 5. Register and announce.
  manager.windows().insert(spec.label, handle);
  manager.webviews().insert(spec.label, *view);
  announce_created(app, "zarvo://window-created", spec.label);
  announce_created(app, "zarvo://webview-created", spec.label);
  return {};
}

}  // namespace zarvo
