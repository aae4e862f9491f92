#include "modules/display_monitors.hpp"

#include <gtk/gtk.h>

namespace zarvo {

namespace {

MonitorRect rect(const GdkRectangle& r) { return {r.x, r.y, r.width, r.height}; }

std::optional<MonitorInfo> describe(GdkMonitor* monitor) {
  if (!monitor) return std::nullopt;
  MonitorInfo info;
  if (const char* model = gdk_monitor_get_model(monitor)) info.model = model;
  GdkRectangle area{};
  gdk_monitor_get_geometry(monitor, &area);
  info.geometry = rect(area);
  gdk_monitor_get_workarea(monitor, &area);
  info.work_area = rect(area);
  info.scale_factor = gdk_monitor_get_scale_factor(monitor);
  return info;
}

GdkDisplay* display_of(GtkWindow* window) {
  return window ? gtk_widget_get_display(GTK_WIDGET(window)) : gdk_display_get_default();
}

class GdkDisplayMonitors final : public DisplayMonitors {
 public:
  std::vector<MonitorInfo> monitors(GtkWindow* window) const override {
    std::vector<MonitorInfo> out;
    GdkDisplay* display = display_of(window);
    if (!display) return out;
    const int count = gdk_display_get_n_monitors(display);
    for (int i = 0; i < count; ++i)
      if (auto info = describe(gdk_display_get_monitor(display, i))) out.push_back(std::move(*info));
    return out;
  }

  std::optional<MonitorInfo> primary(GtkWindow* window) const override {
    GdkDisplay* display = display_of(window);
    return display ? describe(gdk_display_get_primary_monitor(display)) : std::nullopt;
  }

  std::optional<MonitorInfo> of_window(GtkWindow* window) const override {
    GdkDisplay* display = display_of(window);
    GdkWindow* gdk = window ? gtk_widget_get_window(GTK_WIDGET(window)) : nullptr;
    if (!display || !gdk) return std::nullopt;
    return describe(gdk_display_get_monitor_at_window(display, gdk));
  }

  std::optional<MonitorInfo> at_point(GtkWindow* window, int x, int y) const override {
    GdkDisplay* display = display_of(window);
    return display ? describe(gdk_display_get_monitor_at_point(display, x, y)) : std::nullopt;
  }
};

}  // namespace

std::shared_ptr<const DisplayMonitors> gdk_display_monitors() {
  static const auto monitors = std::make_shared<const GdkDisplayMonitors>();
  return monitors;
}

}  // namespace zarvo
