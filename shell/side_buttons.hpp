// The back and forward side buttons (GDK buttons 8 and 9) as synthetic page
// events.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>
#include <webkit2/webkit2.h>

#include "shell/core/webview_handle.hpp"

namespace zarvo {

struct SideButtonEvent {
  bool press = true;
  unsigned gdk_button = 8;  // 8 back, 9 forward
  double x = 0, y = 0, x_root = 0, y_root = 0;
  int click_count = 1;
  unsigned modifier_state = 0;  // GdkModifierType
};

// Presses of one button in quick succession, counted as GDK counts them:
// within the double-click time and distance of the last press, up to three;
// the press after a third starts again at one.  GDK follows such a press
// with a second, synthetic "double" or "triple" event for the same press,
// so the page's click count comes from here and those are not passed on.
class ClickCounter {
 public:
  int press(unsigned button, std::uint32_t time_ms, double x, double y, std::uint32_t max_interval_ms,
            double max_distance);
  int count() const { return count_; }

 private:
  unsigned button_ = 0;
  std::uint32_t time_ = 0;
  double x_ = 0, y_ = 0;
  int count_ = 0;
};

// The script evaluated in the page for one press or release.
std::string side_button_script(const SideButtonEvent& event);

// Connects press and release on the view; other buttons go to WebKit.
void connect_side_buttons(WebKitWebView* view, std::weak_ptr<WebviewHandle> handle);

}  // namespace zarvo
