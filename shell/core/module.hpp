// One entry of the plug-in registry: a built-in module or a plug-in.  The
// bridge dispatches calls to entries by name and knows no entry itself.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shell/core/module_call.hpp"
#include "shell/core/webview_handle.hpp"

namespace zarvo {

class ShellHandle;

// menu: the user activated a menu item (main thread).
enum class RunEventKind {
  ready,
  exit_requested,
  exit,
  window_event,
  webview_event,
  main_events_cleared,
  device_event,
  menu
};

struct RunEvent {
  RunEventKind kind;
  std::string label;   // window or web view label where it applies
  // Window events: the event name; device events: "key-pressed" or
  // "key-released"; menu events: the activated item's id.
  std::string detail;
  std::uint32_t code = 0;  // exit_requested: the exit code; device events: the key code
};

// committed: the new document has replaced the old one (a load that starts
// and then fails or is cancelled never commits).
enum class PageLoadPhase { started, finished, committed };

class Module {
 public:
  virtual ~Module() = default;

  virtual std::string_view name() const = 0;

  // Runs once, on the main thread, with the entry's value of plugin_settings
  // (null when there is none).  A failure ends the start-up.
  virtual std::expected<void, std::string> setup(ShellHandle& app, const nlohmann::json& settings) {
    (void)app;
    (void)settings;
    return {};
  }

  // Main thread, registry lock held.  Return true when the command is one of
  // this entry's; the call must then be answered through call.reply, now or
  // later from any thread.
  virtual bool handle(ShellHandle& app, ModuleCall& call) {
    (void)app;
    (void)call;
    return false;
  }

  // Script added (wrapped in a function) to every page of every view.
  virtual std::optional<std::string> page_init_script() const { return std::nullopt; }

  virtual void on_run_event(ShellHandle& app, const RunEvent& event) {
    (void)app;
    (void)event;
  }

  // Return false to refuse the navigation.
  virtual bool on_navigation(std::string_view view_label, std::string_view url) {
    (void)view_label;
    (void)url;
    return true;
  }

  virtual void on_page_load(const WebviewRef& view, std::string_view url, PageLoadPhase phase) {
    (void)view;
    (void)url;
    (void)phase;
  }
};

}  // namespace zarvo
