/*
 * Builds the command table through which pages question and steer windows. Handlers run on a
 * worker, so one that concerns a window first resolves its target there and then crosses to the
 * main thread, where window state and GTK may be touched. Questions cross through ask_window or
 * ask_gtk and wait for the answer; actions cross through hand_over, mostly by way of act, and
 * return null without waiting. Both check again on the main thread that the window still exists,
 * as it may close in between. The monitor source and the launcher badge are shared by the handlers
 * that capture them.
 */
#include "modules/window_module.hpp"

#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "modules/launcher_badge.hpp"
#include "module_scripts_js.hpp"
#include "shell/core/app_manager.hpp"
#include "shell/core/call_args.hpp"
#include "shell/core/call_target.hpp"
#include "shell/core/color_scheme.hpp"
#include "shell/core/command_module.hpp"
#include "shell/core/pixel_json.hpp"

namespace zarvo {

namespace {

using nlohmann::ordered_json;

// What the main thread hands back for one request: the answer or the
// command's own error.
using Outcome = std::expected<ordered_json, CommandError>;

// Flattens two layers of failure into one result: the outer one means the main thread gave no
// answer, the inner one is an error the query itself returned.
CommandResult taken(std::expected<Outcome, MainThreadError> answer) {
  if (!answer) return std::unexpected(CommandError(answer.error()));
  if (!*answer) return std::unexpected(answer->error());
  return std::move(**answer);
}

// One request about the window, answered on the main thread; dropped (no
// answer) when the window is gone.
template <class F>
CommandResult ask_window(const CommandCall& c, const WindowRef& window, F query) {
  return taken(c.app.ask_main([window, query = std::move(query)]() -> std::optional<Outcome> {
    // The window was resolved on the worker and may have closed before this task got its turn, so
    // the check belongs here.
    if (!window->alive()) return std::nullopt;
    // The wrapping lets a query return a plain value or an Outcome: a bool true becomes JSON true,
    // while the error from pointer_position passes through unchanged.
    return Outcome(query(*window));
  }));
}

// The same for questions only the GTK window can answer.
template <class F>
CommandResult ask_gtk(const CommandCall& c, const WindowRef& window, F query) {
  return taken(c.app.ask_main([window, query = std::move(query)]() -> std::optional<Outcome> {
    GtkWindow* native = window->native();
    // Queries therefore never receive a null GtkWindow, unlike those sent through ask_window,
    // which must cope with one themselves.
    if (!native) return std::nullopt;
    return Outcome(query(native, *window));
  }));
}

// An action: handed to the main thread and not waited for; null once it is
// on its way.
CommandResult hand_over(const CommandCall& c, std::function<void()> run) {
  // A caller already on the main thread runs the action at once, so its effect comes before the
  // return and nothing is queued.
  if (c.app.on_main_thread()) {
    run();
  } else if (!c.app.send_to_main(std::move(run))) {
    // Failure to send is the one error an action can report from here; what happens inside the
    // action does not reach the page.
    return std::unexpected(CommandError(MainThreadError::not_sent));
  }
  return nullptr;
}

CommandResult act(const CommandCall& c, const WindowRef& window, std::function<void(GtkWindow*, WindowHandle&)> action) {
  return hand_over(c, [window, action = std::move(action)] {
    // When the GTK window has gone by now, the action is skipped silently; a page that called from
    // the worker may already have its null.
    if (GtkWindow* native = window->native()) action(native, *window);
  });
}

std::expected<std::optional<std::string>, std::string> read_label(const CommandCall& c) {
  return optional_arg<std::string>(c.call, "label");
}

// Kept apart from target_window for commands that read the label together with other arguments,
// such as monitor_from_point and set_badge_count.
std::expected<WindowRef, std::string> target_of(const CommandCall& c, const std::optional<std::string>& label) {
  return resolve_target_window(c.app, c.call, label);
}

std::expected<WindowRef, std::string> target_window(const CommandCall& c) {
  auto label = read_label(c);
  if (!label) return std::unexpected(label.error());
  return target_of(c, *label);
}

// --- queries answered from the state cache ---------------------------------

using StateQuery = ordered_json (*)(const WindowState&);

// Plain function pointers keep the table constexpr; the lambdas in it must stay free of captures
// to convert to them.
struct StateQueryRow {
  std::string_view name;
  StateQuery answer;
};

// Each answer is computed from a single WindowState, so a position or size is converted with the
// scale factor stored beside it. A new row here becomes a command without further registration,
// because rows() loops over the table.
constexpr StateQueryRow state_queries[] = {
    {"scale_factor", [](const WindowState& s) { return ordered_json(static_cast<double>(s.scale_factor)); }},
    {"inner_position",
     [](const WindowState& s) {
       return position_json(physical_position(s.inner_position.x, s.inner_position.y, s.scale_factor));
     }},
    {"outer_position",
     [](const WindowState& s) {
       return position_json(physical_position(s.outer_position.x, s.outer_position.y, s.scale_factor));
     }},
    {"inner_size",
     [](const WindowState& s) {
       return size_json(physical_size(s.inner_size.width, s.inner_size.height, s.scale_factor));
     }},
    {"outer_size",
     [](const WindowState& s) {
       return size_json(physical_size(s.outer_size.width, s.outer_size.height, s.scale_factor));
     }},
    {"is_fullscreen", [](const WindowState& s) { return ordered_json(s.fullscreen.has_value()); }},
    {"is_minimized", [](const WindowState& s) { return ordered_json(s.minimized); }},
    {"is_maximized", [](const WindowState& s) { return ordered_json(s.maximized); }},
    {"is_always_on_top", [](const WindowState& s) { return ordered_json(s.always_on_top); }},
    {"is_maximizable", [](const WindowState&) { return ordered_json(true); }},
    {"is_minimizable", [](const WindowState&) { return ordered_json(true); }},
};

// --- queries of the GTK window ---------------------------------------------

using GtkQuery = ordered_json (*)(GtkWindow*);

struct GtkQueryRow {
  std::string_view name;
  GtkQuery answer;
};

// GTK returns its booleans as integers; comparing with FALSE makes the page receive true or false
// instead of 1 or 0.
constexpr GtkQueryRow gtk_queries[] = {
    {"is_focused", [](GtkWindow* w) { return ordered_json(gtk_window_is_active(w) != FALSE); }},
    {"is_decorated", [](GtkWindow* w) { return ordered_json(gtk_window_get_decorated(w) != FALSE); }},
    {"is_resizable", [](GtkWindow* w) { return ordered_json(gtk_window_get_resizable(w) != FALSE); }},
    {"is_closable", [](GtkWindow* w) { return ordered_json(gtk_window_get_deletable(w) != FALSE); }},
    {"is_visible", [](GtkWindow* w) { return ordered_json(gtk_widget_get_visible(GTK_WIDGET(w)) != FALSE); }},
    {"is_enabled", [](GtkWindow* w) { return ordered_json(gtk_widget_get_sensitive(GTK_WIDGET(w)) != FALSE); }},
    {"title",
     [](GtkWindow* w) {
       const char* title = gtk_window_get_title(w);
       // A window without a title yields a null pointer, which must not be turned into a JSON
       // string.
       return ordered_json(title ? title : "");
     }},
};

// Main thread: the window's own theme, else the desktop's scheme, asked
// afresh each time; light when the portal cannot say.
ordered_json theme_of(const WindowHandle& window) {
  auto theme = window.state().get().preferred_theme;
  // Only the portal answer 1 gives dark; any other value gives light. The portal is not asked when
  // the window has a theme of its own.
  if (!theme) theme = read_portal_color_scheme() == 1u ? Theme::dark : Theme::light;
  return *theme == Theme::dark ? "dark" : "light";
}

// --- monitors and the pointer ------------------------------------------------

ordered_json monitor_json(const MonitorInfo& m) {
  // One factor converts both the full geometry and the work area, so the two rectangles stay
  // comparable.
  const int scale = m.scale_factor;
  auto position = [scale](const MonitorRect& r) { return position_json(physical_position(r.x, r.y, scale)); };
  auto size = [scale](const MonitorRect& r) { return size_json(physical_size(r.width, r.height, scale)); };
  ordered_json out;
  // A monitor without a model name still has the "name" key, with null as its value.
  out["name"] = m.model ? ordered_json(*m.model) : ordered_json(nullptr);
  out["size"] = size(m.geometry);
  out["position"] = position(m.geometry);
  out["workArea"] = ordered_json{{"position", position(m.work_area)}, {"size", size(m.work_area)}};
  // Sent as a floating-point number: a factor of 2 is written as 2.0.
  out["scaleFactor"] = static_cast<double>(scale);
  return out;
}

ordered_json monitor_or_null(const std::optional<MonitorInfo>& m) { return m ? monitor_json(*m) : ordered_json(nullptr); }

// The fraction dropped, saturating at the range of a signed 32-bit number.
std::int32_t truncate_to_i32(double v) {
  // NaN must be caught first: it fails both comparisons below, and casting it to an integer is
  // undefined.
  if (std::isnan(v)) return 0;
  // Both limits are exact as doubles, so whatever passes these two tests fits the cast. 3e9 gives
  // 2147483647, -3e9 gives -2147483648, and -3.9 falls through to -3.
  if (v >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
  if (v <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(std::trunc(v));
}

// A null display counts as not Wayland. The type check exists only where GDK has its Wayland
// backend, hence the compile-time branch.
bool is_wayland(GdkDisplay* display) {
#ifdef GDK_WINDOWING_WAYLAND
  return display && GDK_IS_WAYLAND_DISPLAY(display);
#else
  (void)display;
  return false;
#endif
}

// Main thread: the pointer on its screen, in physical pixels.
Outcome pointer_position() {
  GdkDisplay* display = gdk_display_get_default();
  // Wayland does not tell clients where the pointer is on the whole screen, so a fixed origin is
  // answered instead of an error. Without any display the code goes on to the error below.
  if (is_wayland(display)) return ordered_json{{"x", 0.0}, {"y", 0.0}};
  GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer) return std::unexpected(CommandError("runtime error: failed to get cursor position"));
  double x = 0, y = 0;
  gdk_device_get_position_double(pointer, nullptr, &x, &y);
  GdkWindow* group = gdk_display_get_default_group(display);
  // GDK reports application pixels, so the factor is applied by hand: x = 100.5 at factor 2
  // becomes 201. Without a group window the values go out unscaled.
  const double scale = group ? gdk_window_get_scale_factor(group) : 1;
  return ordered_json{{"x", x * scale}, {"y", y * scale}};
}

// --- actions -----------------------------------------------------------------

// Maximizing a window that is not resizable does nothing on X11, so for the
// length of the request it is made resizable, one idle turn at a time so the
// window manager sees each change.
void maximize_in_steps(GtkWindow* window) {
  // Lives on the heap because the idle turns come after this function has returned. Its window
  // reference keeps the object valid between the turns.
  struct Steps {
    GObjectPtr<GtkWindow> window;
    bool was_resizable;
    int next = 0;
  };
  // The old setting is read now, before the first turn overwrites it.
  auto* steps = new Steps{retain(window), gtk_window_get_resizable(window) != FALSE};
  g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      [](gpointer data) -> gboolean {
        auto& s = *static_cast<Steps*>(data);
        GtkWindow* w = s.window.get();
        // The counter moves on with each turn: 0 makes the window resizable, 1 maximizes it, 2
        // restores the setting and ends the source. Ending the source triggers the destroy
        // function below, which deletes the steps.
        switch (s.next++) {
          case 0:
            gtk_window_set_resizable(w, TRUE);
            return G_SOURCE_CONTINUE;
          case 1:
            gtk_window_maximize(w);
            return G_SOURCE_CONTINUE;
          default:
            gtk_window_set_resizable(w, s.was_resizable);
            return G_SOURCE_REMOVE;
        }
      },
      steps, [](gpointer data) { delete static_cast<Steps*>(data); });
}

// Asks its questions one after another, each a round trip to the main thread, and only then sends
// an action. The window can change between them, so the action goes by the state last seen.
CommandResult toggle_maximize(const CommandCall& c) {
  auto window = target_window(c);
  if (!window) return std::unexpected(window.error());
  auto resizable = ask_gtk(c, *window, [](GtkWindow* w, WindowHandle&) { return gtk_window_get_resizable(w) != FALSE; });
  if (!resizable) return resizable;
  // A window that is not resizable is left as it is, and the page gets null as if the toggle had
  // worked. The std::get holds because taken() puts an ordered_json into every successful result.
  if (!std::get<ordered_json>(*resizable).get<bool>()) return nullptr;
  auto maximized = ask_window(c, *window, [](WindowHandle& w) { return w.state().get().maximized; });
  if (!maximized) return maximized;
  if (std::get<ordered_json>(*maximized).get<bool>())
    return act(c, *window, [](GtkWindow* w, WindowHandle&) { gtk_window_unmaximize(w); });
  // Always true here, yet still a question of its own.
  auto maximizable = ask_window(c, *window, [](WindowHandle&) { return true; });
  // An error here means the request got no answer, for instance because the window has closed;
  // nothing is maximized then.
  if (!maximizable) return maximizable;
  return act(c, *window, [](GtkWindow* w, WindowHandle&) { maximize_in_steps(w); });
}

CommandResult set_focus(const CommandCall& c) {
  auto window = target_window(c);
  if (!window) return std::unexpected(window.error());
  return act(c, *window, [](GtkWindow* w, WindowHandle& record) {
    // Presenting would also show a hidden window and restore a minimized one, so both are left
    // alone. A page has to call "show" or "unminimize" first.
    if (record.state().get().minimized || !gtk_widget_get_visible(GTK_WIDGET(w))) return;
    // The time 0 is GDK_CURRENT_TIME: no user event is at hand whose timestamp could be passed.
    gtk_window_present_with_time(w, 0);
  });
}

CommandResult simple_action(const CommandCall& c, void (*action)(GtkWindow*)) {
  auto window = target_window(c);
  if (!window) return std::unexpected(window.error());
  return act(c, *window, [action](GtkWindow* w, WindowHandle&) { action(w); });
}

CommandResult get_all_windows(const CommandCall& c) {
  // Needs no main-thread request: only label texts are copied, and the registry's lock covers the
  // loop.
  return c.app.manager().windows().with_lock([](const auto& entries) {
    ordered_json labels = ordered_json::array();
    for (const auto& [label, _] : entries) labels.push_back(label);
    return labels;
  });
}

class WindowModule final : public CommandModule {
 public:
  // The badge is created once here, so later requests for any window reach the same object.
  explicit WindowModule(std::shared_ptr<const DisplayMonitors> display)
      : CommandModule("window", CommandTable(rows(std::move(display), std::make_shared<LauncherBadge>()))) {}

  std::optional<std::string> page_init_script() const override { return std::string(drag_region_js); }

 private:
  // Every window command runs as a task of the asynchronous run time.
  static std::vector<CommandRow> rows(std::shared_ptr<const DisplayMonitors> display,
                                      std::shared_ptr<LauncherBadge> badge) {
    std::vector<CommandRow> out;
    auto add = [&out](std::string_view name, CommandFunction run) {
      // Putting every row on the worker is what allows the handlers to wait for the main thread.
      out.push_back({name, RunsOn::worker, std::move(run)});
    };
    for (const auto& row : state_queries) {
      // Captures the function pointer alone, so the handler does not depend on the loop's
      // reference.
      add(row.name, [answer = row.answer](const CommandCall& c) -> CommandResult {
        auto window = target_window(c);
        if (!window) return std::unexpected(window.error());
        return ask_window(c, *window, [answer](WindowHandle& w) { return answer(w.state().get()); });
      });
    }
    for (const auto& row : gtk_queries) {
      add(row.name, [answer = row.answer](const CommandCall& c) -> CommandResult {
        auto window = target_window(c);
        if (!window) return std::unexpected(window.error());
        return ask_gtk(c, *window, [answer](GtkWindow* w, WindowHandle&) { return answer(w); });
      });
    }
    add("theme", [](const CommandCall& c) -> CommandResult {
      auto window = target_window(c);
      if (!window) return std::unexpected(window.error());
      return ask_window(c, *window, theme_of);
    });

    // Monitors: the display is the target window's (or the default one for a
    // window without GTK objects).
    auto ask_display = [](const CommandCall& c, const WindowRef& window, auto query) {
      // Goes through ask_window, not ask_gtk, so a live window without a GTK object still gets an
      // answer; the query then receives null for its GtkWindow.
      return ask_window(c, window, [query](WindowHandle& w) { return query(w.native()); });
    };
    add("current_monitor", [display, ask_display](const CommandCall& c) -> CommandResult {
      auto window = target_window(c);
      if (!window) return std::unexpected(window.error());
      return ask_display(c, *window, [display](GtkWindow* w) {
        auto monitor = display->of_window(w);
        // Falls back to the primary monitor when the window is on none; the page gets null only if
        // there is no primary one either.
        return monitor_or_null(monitor ? monitor : display->primary(w));
      });
    });
    add("primary_monitor", [display, ask_display](const CommandCall& c) -> CommandResult {
      auto window = target_window(c);
      if (!window) return std::unexpected(window.error());
      return ask_display(c, *window, [display](GtkWindow* w) { return monitor_or_null(display->primary(w)); });
    });
    add("available_monitors", [display, ask_display](const CommandCall& c) -> CommandResult {
      auto window = target_window(c);
      if (!window) return std::unexpected(window.error());
      return ask_display(c, *window, [display](GtkWindow* w) {
        // Starting from an explicit array makes the answer [] and not null when there are no
        // monitors.
        ordered_json all = ordered_json::array();
        for (const auto& m : display->monitors(w)) all.push_back(monitor_json(m));
        return all;
      });
    });
    add("monitor_from_point", [display, ask_display](const CommandCall& c) -> CommandResult {
      auto args = read_args(c.call, OptionalArg<std::string>{"label"}, Arg<double>{"x"}, Arg<double>{"y"});
      if (!args) return std::unexpected(args.error());
      // The names are bound in the order of the read_args list above, so the two must be changed
      // together.
      auto& [label, x, y] = *args;
      auto window = target_of(c, label);
      if (!window) return std::unexpected(window.error());
      // Fractions are cut towards zero before the lookup: 1919.9 becomes 1919 and -0.5 becomes 0.
      const int px = truncate_to_i32(x), py = truncate_to_i32(y);
      return ask_display(c, *window, [display, px, py](GtkWindow* w) {
        auto found = display->at_point(w, px, py);
        if (!found) return ordered_json(nullptr);
        // The monitor found is looked up again in the full list by its geometry, and the list's
        // entry is what the page gets. With two monitors of equal geometry the first one wins;
        // without a match the answer is null.
        for (const auto& m : display->monitors(w))
          if (m.geometry == found->geometry) return monitor_json(m);
        return ordered_json(nullptr);
      });
    });
    add("cursor_position", [](const CommandCall& c) -> CommandResult {
      auto window = target_window(c);
      if (!window) return std::unexpected(window.error());
      // The window plays no part in the position, but it must be alive for the question to be
      // answered.
      return ask_window(c, *window, [](WindowHandle&) { return pointer_position(); });
    });

    add("get_all_windows", get_all_windows);
    // Shows the child widgets along with the window itself.
    add("show", [](const CommandCall& c) { return simple_action(c, [](GtkWindow* w) { gtk_widget_show_all(GTK_WIDGET(w)); }); });
    add("unminimize", [](const CommandCall& c) { return simple_action(c, gtk_window_deiconify); });
    add("set_focus", set_focus);
    add("internal_toggle_maximize", toggle_maximize);
    add("set_badge_count", [badge](const CommandCall& c) -> CommandResult {
      auto args = read_args(c.call, OptionalArg<std::string>{"label"}, OptionalArg<std::int64_t>{"value"});
      if (!args) return std::unexpected(args.error());
      auto& [label, value] = *args;
      auto window = target_of(c, label);
      if (!window) return std::unexpected(window.error());
      // The launcher knows an application by its desktop file: a package named "demo" gives
      // "demo.desktop".
      std::string desktop_id = c.app.manager().package_identity().name + ".desktop";
      // The badge is the application's; the window only routes the request.
      return hand_over(c, [badge, record = *window, count = value, id = std::move(desktop_id)]() mutable {
        // Moving the id out is why the lambda is mutable, and it is sound because hand_over runs
        // the function at most once. A missing "value" arrives here as an empty count.
        if (record->alive()) badge->show(count, std::move(id));
      });
    });
    return out;
  }
};

}  // namespace

// The monitor source comes in as a parameter, so a caller can supply its own; the monitor commands
// share ownership of it and keep it alive as long as the table exists.
std::shared_ptr<Module> make_window_module(std::shared_ptr<const DisplayMonitors> display) {
  return std::make_shared<WindowModule>(std::move(display));
}

}  // namespace zarvo
