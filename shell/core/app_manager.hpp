// The application manager: created once when the application is built and
// shared by every ShellHandle.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/core/install_guard.hpp"
#include "shell/core/label_registry.hpp"
#include "shell/core/managed_state.hpp"
#include "shell/core/page_resource_table.hpp"
#include "shell/core/plugin_registry.hpp"
#include "shell/core/shell_context.hpp"
#include "shell/core/webview_handle.hpp"
#include "shell/core/window_handle.hpp"

namespace zarvo {

class ListenerRegistry;

// The program's argument list and "APPIMAGE"/"APPDIR", read once when the
// application is built.
struct LaunchEnv {
  std::vector<std::string> args;
  std::optional<std::string> appimage;
  std::optional<std::string> appdir;
};

// The managed record of resolved scopes; empty until commands need one.
struct ScopeRecord {};

class AppManager {
 public:
  AppManager(ShellContext context, std::string bridge_key, std::string transport_script);
  ~AppManager();
  AppManager(const AppManager&) = delete;
  AppManager& operator=(const AppManager&) = delete;

  const ShellConfig& config() const { return context_.config; }
  const PackageIdentity& package_identity() const { return context_.package_identity; }
  const std::optional<AppIcon>& window_icon() const { return context_.window_icon; }
  const AssetTable& assets() const { return *context_.assets; }
  std::span<const std::string_view> page_scripts() const { return context_.page_scripts; }

  // The table guards its own cache; callers take permission_lock() around a
  // decision so that the calling window's lock nests inside it.
  const PermissionTable& permission_table() const { return *context_.permission_table; }
  std::mutex& permission_lock() { return permission_mutex_; }

  const std::string& bridge_key() const { return bridge_key_; }
  const std::string& transport_script() const { return transport_script_; }

  PluginRegistry& plugins() { return plugins_; }
  ManagedState& state() { return state_; }
  LabelRegistry<WindowRef>& windows() { return windows_; }
  LabelRegistry<WebviewRef>& webviews() { return webviews_; }
  ListenerRegistry& listeners() { return *listeners_; }
  InstallGuard& install_guard() { return install_guard_; }
  // The application's own table of page resources.
  PageResourceTable& resources() { return resources_; }

  std::atomic<bool> restart_on_exit{false};

  // Clean-ups for the end of a run.  They run once, in registration order,
  // from whichever thread ends the run; the first, registered when the
  // manager is made, empties the page resource tables: the application's,
  // then each window's, then each web view's.
  void add_exit_cleanup(std::function<void()> cleanup);
  void run_exit_cleanups();

 private:
  ShellContext context_;
  std::string bridge_key_;
  std::string transport_script_;
  std::mutex permission_mutex_;
  PluginRegistry plugins_;
  ManagedState state_;
  LabelRegistry<WindowRef> windows_;
  LabelRegistry<WebviewRef> webviews_;
  std::unique_ptr<ListenerRegistry> listeners_;
  InstallGuard install_guard_;
  PageResourceTable resources_;
  std::mutex cleanup_mutex_;
  std::vector<std::function<void()>> exit_cleanups_;
  bool cleanups_ran_ = false;
};

}  // namespace zarvo
