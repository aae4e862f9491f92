/*
 * Takes over the run's context and keys, and holds the exit clean-ups until the run ends.
 */
#include "shell/core/app_manager.hpp"

#include "bridge/events/listener_registry.hpp"
#include "shell/base/callback_guard.hpp"

namespace zarvo {

AppManager::AppManager(ShellContext context, std::string bridge_key, std::string transport_script)
    : context_(std::move(context)),
      bridge_key_(std::move(bridge_key)),
      transport_script_(std::move(transport_script)),
      listeners_(std::make_unique<ListenerRegistry>()) {
  // assets() dereferences this pointer, so a context without a table gets an empty one.
  if (!context_.assets) context_.assets = std::make_unique<AssetTable>();
  // One table at a time, each emptied under its own lock only.
  add_exit_cleanup([this] {
    resources_.clear();
    for (const auto& window : windows_.all()) window->resources().clear();
    for (const auto& view : webviews_.all()) view->resources().clear();
  });
}

// Defined here because destroying listeners_ needs the complete ListenerRegistry type, which the
// header only declares.
AppManager::~AppManager() = default;

void AppManager::add_exit_cleanup(std::function<void()> cleanup) {
  std::lock_guard lock(cleanup_mutex_);
  exit_cleanups_.push_back(std::move(cleanup));
}

void AppManager::run_exit_cleanups() {
  std::vector<std::function<void()>> cleanups;
  {
    std::lock_guard lock(cleanup_mutex_);
    if (cleanups_ran_) return;
    cleanups_ran_ = true;
    cleanups.swap(exit_cleanups_);
  }
  // Run outside the lock, so a clean-up may call add_exit_cleanup without deadlock; guarded lets
  // the rest run after one throws.
  for (auto& cleanup : cleanups) guarded("an exit clean-up failed", cleanup);
}

}  // namespace zarvo
