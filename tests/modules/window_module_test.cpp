// The window and web-view modules through the rig: a window record without
// GTK objects whose state cache the test sets, a display of the test's own
// monitors, and every call answered as a page would receive it.
#include "modules/window_module.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "modules/webview_module.hpp"
#include "module_scripts_js.hpp"
#include "tests/support/module_rig.hpp"

namespace zarvo {
namespace {

using nlohmann::json;
using test_rig::Answer;

// Monitors as the test lays them out; records the last point asked about.
class FakeDisplay final : public DisplayMonitors {
 public:
  std::vector<MonitorInfo> list;
  std::optional<std::size_t> primary_index;
  std::optional<std::size_t> window_index;
  std::optional<MonitorInfo> at_point_answer;
  mutable std::optional<std::pair<int, int>> asked_point;

  std::vector<MonitorInfo> monitors(GtkWindow*) const override { return list; }
  std::optional<MonitorInfo> primary(GtkWindow*) const override { return pick(primary_index); }
  std::optional<MonitorInfo> of_window(GtkWindow*) const override { return pick(window_index); }
  std::optional<MonitorInfo> at_point(GtkWindow*, int x, int y) const override {
    asked_point = {x, y};
    return at_point_answer;
  }

 private:
  std::optional<MonitorInfo> pick(std::optional<std::size_t> i) const {
    if (!i) return std::nullopt;
    return list.at(*i);
  }
};

const MonitorInfo left_monitor{"DELL U2720Q", {0, 0, 1920, 1080}, {0, 27, 1920, 1053}, 1};
const MonitorInfo right_monitor{std::nullopt, {1920, 0, 1280, 720}, {1920, 0, 1280, 700}, 2};

constexpr const char* left_json =
    R"({"name":"DELL U2720Q","size":{"width":1920,"height":1080},"position":{"x":0,"y":0},)"
    R"("workArea":{"position":{"x":0,"y":27},"size":{"width":1920,"height":1053}},"scaleFactor":1.0})";
constexpr const char* right_json =
    R"({"name":null,"size":{"width":2560,"height":1440},"position":{"x":3840,"y":0},)"
    R"("workArea":{"position":{"x":3840,"y":0},"size":{"width":2560,"height":1400}},"scaleFactor":2.0})";

ShellContext ferrowind_context() {
  auto context = test_rig::test_context();
  context.package_identity.name = "Ferrowind";
  return context;
}

class WindowModuleCommands : public ::testing::Test {
 protected:
  WindowModuleCommands()
      : rig(ferrowind_context()),
        display(std::make_shared<FakeDisplay>()),
        module(make_window_module(display)),
        webviews(make_webview_module()),
        main(rig.add_view("main", "main")) {
    display->list = {left_monitor, right_monitor};
  }

  WindowHandle& window(const std::string& label = "main") { return *rig.manager->windows().find(label); }

  Answer call(Module& entry, const std::string& command, const char* body = "{}") {
    auto answer = rig.call(entry, main, command, body);
    EXPECT_TRUE(answer.has_value()) << command;
    return answer.value_or(Answer::none());
  }
  Answer call(const std::string& command, const char* body = "{}") { return call(*module, command, body); }

  test_rig::ModuleRig rig;
  std::shared_ptr<FakeDisplay> display;
  std::shared_ptr<Module> module;
  std::shared_ptr<Module> webviews;
  std::shared_ptr<test_rig::RecordingView> main;
};

TEST_F(WindowModuleCommands, NamesAndScripts) {
  EXPECT_EQ(module->name(), "window");
  EXPECT_EQ(module->page_init_script(), std::string(drag_region_js));
  EXPECT_EQ(webviews->name(), "webview");
  EXPECT_EQ(webviews->page_init_script(), std::nullopt);
}

TEST_F(WindowModuleCommands, GrantedCommandsWithoutHandlerAreNotHandled) {
  for (const char* command : {"activity_name", "scene_identifier", "set_title", "start_dragging"})
    EXPECT_EQ(rig.call(*module, main, command, "{}"), std::nullopt) << command;
  EXPECT_EQ(rig.call(*webviews, main, "internal_toggle_devtools", "{}"), std::nullopt);
}

TEST_F(WindowModuleCommands, CachedStateInPhysicalPixels) {
  window().state().update([](WindowState& s) {
    s.inner_position = {-3, 7};
    s.inner_size = {640, 480};
    s.outer_position = {-4, -20};
    s.outer_size = {642, 505};
    s.scale_factor = 2;
    s.maximized = true;
    s.always_on_top = true;
    s.fullscreen = FullscreenMode{};
  });
  struct Case {
    const char* command;
    const char* answer;
  };
  const Case cases[] = {
      {"scale_factor", "2.0"},
      {"inner_position", R"({"x":-6,"y":14})"},
      {"outer_position", R"({"x":-8,"y":-40})"},
      {"inner_size", R"({"width":1280,"height":960})"},
      {"outer_size", R"({"width":1284,"height":1010})"},
      {"is_fullscreen", "true"},
      {"is_minimized", "false"},
      {"is_maximized", "true"},
      {"is_always_on_top", "true"},
      {"is_maximizable", "true"},
      {"is_minimizable", "true"},
  };
  for (const auto& c : cases) EXPECT_EQ(call(c.command), Answer::ok(c.answer)) << c.command;
}

TEST_F(WindowModuleCommands, SizesAndPositionsSaturate) {
  window().state().update([](WindowState& s) {
    s.inner_position = {2'000'000'000, -2'000'000'000};
    s.inner_size = {-5, 2'147'483'647};
    s.scale_factor = 3;
  });
  EXPECT_EQ(call("inner_position"), Answer::ok(R"({"x":2147483647,"y":-2147483648})"));
  EXPECT_EQ(call("inner_size"), Answer::ok(R"({"width":0,"height":4294967295})"));
}

TEST_F(WindowModuleCommands, LabelChoosesTheTarget) {
  rig.manager->windows().insert("other", std::make_shared<WindowHandle>("other"));
  window("other").state().update([](WindowState& s) { s.scale_factor = 3; });
  struct Case {
    const char* body;
    Answer answer;
  };
  const Case cases[] = {
      {"{}", Answer::ok("1.0")},
      {R"({"label":null})", Answer::ok("1.0")},
      {R"({"label":""})", Answer::ok("1.0")},
      {R"({"label":"other"})", Answer::ok("3.0")},
      {R"({"label":"Other"})", Answer::error("window not found")},
      {R"({"label":5})",
       Answer::error("invalid args `label` for command `scale_factor`: invalid type: integer `5`, expected a string")},
  };
  for (const auto& c : cases) EXPECT_EQ(call("scale_factor", c.body), c.answer) << c.body;
}

TEST_F(WindowModuleCommands, QueriesOfTheGtkWindowAreDroppedWithoutOne) {
  // The record has no GTK window: as for a window the desktop no longer has.
  for (const char* command : {"is_focused", "is_decorated", "is_resizable", "is_closable", "is_visible", "is_enabled",
                              "title", "internal_toggle_maximize"})
    EXPECT_EQ(call(command), Answer::error("runtime error: failed to receive message from webview")) << command;
}

TEST_F(WindowModuleCommands, AGoneWindowDropsEveryQuery) {
  window().on_destroyed();
  for (const char* command : {"scale_factor", "inner_size", "theme", "current_monitor", "cursor_position"})
    EXPECT_EQ(call(command), Answer::error("runtime error: failed to receive message from webview")) << command;
}

TEST_F(WindowModuleCommands, AClosedLoopTakesNeitherQueriesNorActions) {
  rig.loop->close();
  for (const char* command : {"inner_size", "show", "unminimize", "set_focus", "set_badge_count"})
    EXPECT_EQ(call(command), Answer::error("runtime error: failed to send message to the webview")) << command;
}

TEST_F(WindowModuleCommands, ActionsAnswerNullAndRefuseUnknownWindows) {
  for (const char* command : {"show", "unminimize", "set_focus"}) {
    EXPECT_EQ(call(command), Answer::ok("null")) << command;
    EXPECT_EQ(call(command, R"({"label":"nope"})"), Answer::error("window not found")) << command;
  }
  EXPECT_EQ(call("internal_toggle_maximize", R"({"label":"nope"})"), Answer::error("window not found"));
}

TEST_F(WindowModuleCommands, ThemePrefersTheWindowsOwn) {
  window().state().update([](WindowState& s) { s.preferred_theme = Theme::dark; });
  EXPECT_EQ(call("theme"), Answer::ok(R"("dark")"));
  // No session bus here, so no portal: light.
  window().state().update([](WindowState& s) { s.preferred_theme.reset(); });
  EXPECT_EQ(call("theme"), Answer::ok(R"("light")"));
}

TEST_F(WindowModuleCommands, AllMonitorsInOrder) {
  EXPECT_EQ(call("available_monitors"), Answer::ok(std::string("[") + left_json + "," + right_json + "]"));
  display->list.clear();
  EXPECT_EQ(call("available_monitors"), Answer::ok("[]"));
}

TEST_F(WindowModuleCommands, PrimaryAndCurrentMonitor) {
  struct Case {
    std::optional<std::size_t> primary, of_window;
    std::string primary_answer, current_answer;
  };
  const Case cases[] = {
      {1, 0, right_json, left_json},
      {1, std::nullopt, right_json, right_json},  // no desktop window yet: the primary
      {std::nullopt, 0, "null", left_json},
      {std::nullopt, std::nullopt, "null", "null"},
  };
  for (const auto& c : cases) {
    display->primary_index = c.primary;
    display->window_index = c.of_window;
    EXPECT_EQ(call("primary_monitor"), Answer::ok(c.primary_answer));
    EXPECT_EQ(call("current_monitor"), Answer::ok(c.current_answer));
  }
}

TEST_F(WindowModuleCommands, MonitorFromPointTruncatesSaturatesAndMatchesByGeometry) {
  display->at_point_answer = right_monitor;
  struct Case {
    const char* body;
    std::pair<int, int> point;
  };
  const Case cases[] = {
      {R"({"x":2500.9,"y":-0.7})", {2500, 0}},
      {R"({"x":1e12,"y":-1e12})", {2147483647, -2147483648}},
      {R"({"x":-3,"y":18446744073709551615})", {-3, 2147483647}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(call("monitor_from_point", c.body), Answer::ok(right_json)) << c.body;
    EXPECT_EQ(display->asked_point, c.point) << c.body;
  }
  // The display's answer counts only as one of its listed monitors.
  display->at_point_answer = MonitorInfo{"ghost", {5, 5, 10, 10}, {5, 5, 10, 10}, 1};
  EXPECT_EQ(call("monitor_from_point", R"({"x":6,"y":6})"), Answer::ok("null"));
  display->at_point_answer.reset();
  EXPECT_EQ(call("monitor_from_point", R"({"x":6,"y":6})"), Answer::ok("null"));
}

TEST_F(WindowModuleCommands, MonitorFromPointArgumentsInOrder) {
  struct Case {
    const char* body;
    const char* error;
  };
  const Case cases[] = {
      {R"({"x":1})", "invalid args `y` for command `monitor_from_point`: command monitor_from_point missing required key y"},
      {R"({"y":"1"})", "invalid args `x` for command `monitor_from_point`: command monitor_from_point missing required key x"},
      {R"({"x":"1","y":1})", "invalid args `x` for command `monitor_from_point`: invalid type: string \"1\", expected f64"},
      {R"({"label":5})", "invalid args `label` for command `monitor_from_point`: invalid type: integer `5`, expected a string"},
      {R"({"label":"nope","x":1,"y":1})", "window not found"},
  };
  for (const auto& c : cases) EXPECT_EQ(call("monitor_from_point", c.body), Answer::error(c.error)) << c.body;
  EXPECT_EQ(display->asked_point, std::nullopt);
}

TEST_F(WindowModuleCommands, GetAllWindowsCopiesTheRegistry) {
  EXPECT_EQ(call("get_all_windows"), Answer::ok(R"(["main"])"));
  rig.manager->windows().insert("second", std::make_shared<WindowHandle>("second"));
  EXPECT_EQ(call("get_all_windows"), Answer::ok(R"(["main","second"])"));
}

TEST_F(WindowModuleCommands, BadgeCountArguments) {
  struct Case {
    const char* body;
    Answer answer;
  };
  const Case cases[] = {
      {"{}", Answer::ok("null")},
      {R"({"value":null})", Answer::ok("null")},
      {R"({"value":-9223372036854775808})", Answer::ok("null")},
      {R"({"value":3.0})",
       Answer::error("invalid args `value` for command `set_badge_count`: invalid type: floating point `3.0`, expected i64")},
      {R"({"value":9223372036854775808})",
       Answer::error("invalid args `value` for command `set_badge_count`: invalid value: integer `9223372036854775808`, expected i64")},
      {R"({"value":"3"})",
       Answer::error("invalid args `value` for command `set_badge_count`: invalid type: string \"3\", expected i64")},
      {R"({"label":"nope","value":3})", Answer::error("window not found")},
  };
  for (const auto& c : cases) EXPECT_EQ(call("set_badge_count", c.body), c.answer) << c.body;
}

// --- the launcher library, a stub built with the tests -----------------------

class LauncherBadgeCalls : public WindowModuleCommands {
 protected:
  LauncherBadgeCalls() : log(::testing::TempDir() + "unity-calls-" + std::to_string(getpid()) + ".log") {
    std::remove(log.c_str());
    setenv("UNITY_STUB_LOG", log.c_str(), 1);
    for (const char* name : {"UNITY_STUB_NOT_RUNNING", "UNITY_STUB_NO_INSPECTOR", "UNITY_STUB_NO_ENTRY"}) unsetenv(name);
  }
  ~LauncherBadgeCalls() override {
    unsetenv("UNITY_STUB_LOG");
    std::remove(log.c_str());
  }

  // Runs the badge request (queued to the main thread) and reads the log.
  std::string badge(const char* body) {
    EXPECT_EQ(call("set_badge_count", body), Answer::ok("null"));
    rig.serve_main_for(std::chrono::milliseconds(20));
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    std::remove(log.c_str());
    return text.str();
  }

  std::string log;
};

TEST_F(LauncherBadgeCalls, CountShownAndHiddenThroughOneEntry) {
  if (!std::getenv("LD_LIBRARY_PATH")) GTEST_SKIP() << "the stub library is found through LD_LIBRARY_PATH";
  EXPECT_EQ(badge(R"({"value":7})"),
            "inspector_get_default\nget_unity_running inspector\nentry_get_for_desktop_id Ferrowind.desktop\n"
            "set_count entry 7\nset_count_visible entry 1\n");
  // Loaded once, the entry held.
  EXPECT_EQ(badge(R"({"value":null})"), "get_unity_running inspector\nset_count entry 0\nset_count_visible entry 0\n");
  EXPECT_EQ(badge(R"({"value":-2})"), "get_unity_running inspector\nset_count entry -2\nset_count_visible entry 1\n");
}

TEST_F(LauncherBadgeCalls, MissingPartsStopQuietly) {
  if (!std::getenv("LD_LIBRARY_PATH")) GTEST_SKIP() << "the stub library is found through LD_LIBRARY_PATH";
  setenv("UNITY_STUB_NOT_RUNNING", "1", 1);
  EXPECT_EQ(badge(R"({"value":1})"), "inspector_get_default\nget_unity_running inspector\n");
  unsetenv("UNITY_STUB_NOT_RUNNING");
  setenv("UNITY_STUB_NO_ENTRY", "1", 1);
  EXPECT_EQ(badge(R"({"value":1})"), "get_unity_running inspector\nentry_get_for_desktop_id Ferrowind.desktop\n");
  // No entry came back, so the next request asks again.
  unsetenv("UNITY_STUB_NO_ENTRY");
  EXPECT_EQ(badge(R"({"value":2})"),
            "get_unity_running inspector\nentry_get_for_desktop_id Ferrowind.desktop\nset_count entry 2\n"
            "set_count_visible entry 1\n");
}

TEST_F(LauncherBadgeCalls, NoInspectorNoBadgeForTheRun) {
  if (!std::getenv("LD_LIBRARY_PATH")) GTEST_SKIP() << "the stub library is found through LD_LIBRARY_PATH";
  setenv("UNITY_STUB_NO_INSPECTOR", "1", 1);
  EXPECT_EQ(badge(R"({"value":1})"), "inspector_get_default\n");
  unsetenv("UNITY_STUB_NO_INSPECTOR");
  EXPECT_EQ(badge(R"({"value":1})"), "");
}

// --- the web-view module ------------------------------------------------------

TEST_F(WindowModuleCommands, WebviewsOfTheRegistry) {
  EXPECT_EQ(call(*webviews, "get_all_webviews"), Answer::ok(R"([{"windowLabel":"main","label":"main"}])"));
  rig.add_view("side", "second");
  EXPECT_EQ(call(*webviews, "get_all_webviews"),
            Answer::ok(R"([{"windowLabel":"main","label":"main"},{"windowLabel":"second","label":"side"}])"));
}

TEST_F(WindowModuleCommands, WebviewPositionAndTargets) {
  window().state().update([](WindowState& s) { s.scale_factor = 2; });
  struct Case {
    const char* body;
    Answer answer;
  };
  const Case cases[] = {
      {"{}", Answer::ok(R"({"x":0,"y":0})")},
      {R"({"label":""})", Answer::ok(R"({"x":0,"y":0})")},
      {R"({"label":"main"})", Answer::ok(R"({"x":0,"y":0})")},
      {R"({"label":"nope"})", Answer::error("webview not found")},
      {R"({"label":5})",
       Answer::error("invalid args `label` for command `webview_position`: invalid type: integer `5`, expected a string")},
  };
  for (const auto& c : cases) EXPECT_EQ(call(*webviews, "webview_position", c.body), c.answer) << c.body;
  // A view without a web engine widget has no allocation to report.
  EXPECT_EQ(call(*webviews, "webview_size"), Answer::error("runtime error: failed to receive message from webview"));
  main->destroy();
  EXPECT_EQ(call(*webviews, "webview_position"), Answer::error("runtime error: failed to receive message from webview"));
}

}  // namespace
}  // namespace zarvo
