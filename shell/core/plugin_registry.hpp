// The ordered registry of built-in modules and plug-ins, behind one lock.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "shell/core/module.hpp"

namespace zarvo {

class PluginRegistry {
 public:
  using Entry = std::shared_ptr<Module>;

  // Registering removes an entry of the same name, then appends.
  void add(Entry entry);

  // Runs fn under the registry lock with the entries in registry order.  The
  // lock is recursive so that a hook running on the main thread under it may
  // reach the registry again (e.g. a page call dispatched from a nested loop).
  template <class F>
  decltype(auto) with_entries(F&& fn) {
    std::lock_guard lock(mutex_);
    return std::forward<F>(fn)(entries_);
  }

  // The first entry of that name, or null.
  Entry find(std::string_view name);

  std::vector<Entry> snapshot();

 private:
  std::recursive_mutex mutex_;
  std::vector<Entry> entries_;
};

}  // namespace zarvo
