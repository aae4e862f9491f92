/*
 * Turns GDK presses and releases of buttons 8 and 9 into mouse events that a script raises in the
 * page. on_button counts the press, copies the event into a SideButtonEvent and evaluates the
 * script made from it through the view's handle. The click counter lives in a state object
 * attached to the view, so each view counts its own series.
 */
#include "shell/side_buttons.hpp"

#include <algorithm>
#include <cmath>

#include "embedded_shell_scripts.hpp"
#include "shell/base/callback_guard.hpp"

namespace zarvo {

namespace {

// The page's encoding of held buttons: primary 1, secondary 2, middle 4,
// back 8, forward 16.
int page_buttons(const SideButtonEvent& e) {
  // The modifier state tells which main buttons are held: with primary down, a back press gives 1
  // + 8 = 9 and its release gives 1.
  int buttons = 0;
  if (e.modifier_state & GDK_BUTTON1_MASK) buttons |= 1;
  if (e.modifier_state & GDK_BUTTON3_MASK) buttons |= 2;
  if (e.modifier_state & GDK_BUTTON2_MASK) buttons |= 4;
  // GDK has no mask for the side buttons: the pressed one is held now.
  if (e.press) buttons |= e.gdk_button == 8 ? 8 : 16;
  return buttons;
}

// Owned by the view and freed with it. The handle is weak because a handle holds its view, so a
// strong one would keep both alive.
struct SideButtonState {
  std::weak_ptr<WebviewHandle> handle;
  ClickCounter clicks;
};

gboolean on_button(GtkWidget* widget, GdkEventButton* event, gpointer data) {
  if (event->button != 8 && event->button != 9) return FALSE;
  // The press they stand for has been passed on already.
  if (event->type == GDK_2BUTTON_PRESS || event->type == GDK_3BUTTON_PRESS) return TRUE;
  return guarded("side button", [&]() -> gboolean {
    auto* state = static_cast<SideButtonState*>(data);
    if (event->type == GDK_BUTTON_PRESS) {
      gint interval = 400, distance = 5;
      g_object_get(gtk_widget_get_settings(widget), "gtk-double-click-time", &interval, "gtk-double-click-distance",
                   &distance, nullptr);
      state->clicks.press(event->button, event->time, event->x, event->y, static_cast<std::uint32_t>(interval),
                          distance);
    }
    SideButtonEvent e;
    e.press = event->type != GDK_BUTTON_RELEASE;
    e.gdk_button = event->button;
    e.x = event->x;
    e.y = event->y;
    e.x_root = event->x_root;
    e.y_root = event->y_root;
    e.modifier_state = event->state;
    // A release reports the count of the latest press, and 1 when no press has been counted yet.
    e.click_count = std::max(state->clicks.count(), 1);
    if (auto handle = state->handle.lock()) handle->eval(side_button_script(e));
    return TRUE;
  }, FALSE);
}

}  // namespace

int ClickCounter::press(unsigned button, std::uint32_t time_ms, double x, double y, std::uint32_t max_interval_ms,
                        double max_distance) {
  // The unsigned difference stays right when the 32-bit clock wraps: from 4294967290 to 10 is 16
  // ms. Distance is checked per axis, against the last press and not the first of the series. With
  // count_ at 3 the series is over, so a fourth quick press gives 1.
  const bool in_series = count_ > 0 && count_ < 3 && button == button_ &&
                         time_ms - time_ < max_interval_ms && std::abs(x - x_) <= max_distance &&
                         std::abs(y - y_) <= max_distance;
  count_ = in_series ? count_ + 1 : 1;
  button_ = button;
  time_ = time_ms;
  x_ = x;
  y_ = y;
  return count_;
}

std::string side_button_script(const SideButtonEvent& e) {
  nlohmann::json args = {
      {"type", e.press ? "mousedown" : "mouseup"},
      {"button", e.gdk_button == 8 ? 3 : 4},
      {"buttons", page_buttons(e)},
      {"detail", e.click_count},
      {"x", e.x},
      {"y", e.y},
      {"screenX", e.x_root},
      {"screenY", e.y_root},
      {"ctrlKey", (e.modifier_state & GDK_CONTROL_MASK) != 0},
      {"metaKey", (e.modifier_state & (GDK_SUPER_MASK | GDK_META_MASK)) != 0},
      {"shiftKey", (e.modifier_state & GDK_SHIFT_MASK) != 0},
      {"altKey", (e.modifier_state & GDK_MOD1_MASK) != 0},
  };
  // The embedded script is called as a function, and the dumped JSON serves as its object literal
  // argument.
  return std::string(side_button_js) + "(" + args.dump() + ");";
}

void connect_side_buttons(WebKitWebView* view, std::weak_ptr<WebviewHandle> handle) {
  auto* state = new SideButtonState{std::move(handle), {}};
  g_object_set_data_full(G_OBJECT(view), "zarvo-side-buttons", state,
                         [](gpointer p) { delete static_cast<SideButtonState*>(p); });
  g_signal_connect(view, "button-press-event", G_CALLBACK(on_button), state);
  g_signal_connect(view, "button-release-event", G_CALLBACK(on_button), state);
}

}  // namespace zarvo
