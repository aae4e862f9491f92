#include "shell/core/plugin_registry.hpp"

#include <algorithm>

namespace zarvo {

void PluginRegistry::add(Entry entry) {
  std::lock_guard lock(mutex_);
  std::erase_if(entries_, [&](const Entry& e) { return e->name() == entry->name(); });
  entries_.push_back(std::move(entry));
}

PluginRegistry::Entry PluginRegistry::find(std::string_view name) {
  std::lock_guard lock(mutex_);
  for (auto& e : entries_)
    if (e->name() == name) return e;
  return nullptr;
}

std::vector<PluginRegistry::Entry> PluginRegistry::snapshot() {
  std::lock_guard lock(mutex_);
  return entries_;
}

}  // namespace zarvo
