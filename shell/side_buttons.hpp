// The back and forward side buttons (GDK buttons 8 and 9) as synthetic page
// events.
#pragma once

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

// The script evaluated in the page for one press or release.
std::string side_button_script(const SideButtonEvent& event);

// Connects press and release on the view; other buttons go to WebKit.
void connect_side_buttons(WebKitWebView* view, std::weak_ptr<WebviewHandle> handle);

}  // namespace zarvo
