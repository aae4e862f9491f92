// The monitors of a window's display, as the window commands read them.  The
// commands ask through this interface rather than GDK itself, so that tests
// can give them monitor layouts and scale factors a virtual display has not.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

typedef struct _GtkWindow GtkWindow;

namespace zarvo {

// In the display's logical units.
struct MonitorRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const MonitorRect&) const = default;
};

struct MonitorInfo {
  std::optional<std::string> model;
  MonitorRect geometry;
  MonitorRect work_area;
  int scale_factor = 1;
};

// Main thread.  `window` chooses the display; it may be null (no GTK window),
// in which case the default display is asked.
class DisplayMonitors {
 public:
  virtual ~DisplayMonitors() = default;
  // In the display's monitor order.
  virtual std::vector<MonitorInfo> monitors(GtkWindow* window) const = 0;
  virtual std::optional<MonitorInfo> primary(GtkWindow* window) const = 0;
  // The monitor of the window's desktop window; none when it has none yet.
  virtual std::optional<MonitorInfo> of_window(GtkWindow* window) const = 0;
  // The monitor at the point, or the nearest one.
  virtual std::optional<MonitorInfo> at_point(GtkWindow* window, int x, int y) const = 0;
};

// The product's: GDK's monitors of the window's display.
std::shared_ptr<const DisplayMonitors> gdk_display_monitors();

}  // namespace zarvo
