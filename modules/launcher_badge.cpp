#include "modules/launcher_badge.hpp"

#include <dlfcn.h>
#include <glib.h>

#include <array>

namespace zarvo {

struct LauncherLibrary {
  void* (*entry_get_for_desktop_id)(const char*);
  void* (*inspector_get_default)();
  gboolean (*inspector_get_unity_running)(void*);
  void (*entry_set_progress)(void*, double);
  void (*entry_set_progress_visible)(void*, gboolean);
  void (*entry_set_count)(void*, gint64);
  void (*entry_set_count_visible)(void*, gboolean);
};

namespace {

constexpr std::array library_names{"libunity.so.4", "libunity.so.6", "libunity.so.9"};

template <class Fn>
bool resolve(void* handle, const char* symbol, Fn& out) {
  out = reinterpret_cast<Fn>(dlsym(handle, symbol));
  return out != nullptr;
}

// A library counts only when all seven functions resolve; it and its table
// are kept for the rest of the run.
const LauncherLibrary* open_library(const char* name) {
  void* handle = dlopen(name, RTLD_LAZY | RTLD_LOCAL);
  if (!handle) return nullptr;
  auto* lib = new LauncherLibrary{};
  if (resolve(handle, "unity_launcher_entry_get_for_desktop_id", lib->entry_get_for_desktop_id) &&
      resolve(handle, "unity_inspector_get_default", lib->inspector_get_default) &&
      resolve(handle, "unity_inspector_get_unity_running", lib->inspector_get_unity_running) &&
      resolve(handle, "unity_launcher_entry_set_progress", lib->entry_set_progress) &&
      resolve(handle, "unity_launcher_entry_set_progress_visible", lib->entry_set_progress_visible) &&
      resolve(handle, "unity_launcher_entry_set_count", lib->entry_set_count) &&
      resolve(handle, "unity_launcher_entry_set_count_visible", lib->entry_set_count_visible))
    return lib;
  delete lib;
  dlclose(handle);
  return nullptr;
}

}  // namespace

const LauncherLibrary* LauncherBadge::library() {
  if (tried_) return library_;
  tried_ = true;
  for (const char* name : library_names)
    if ((library_ = open_library(name))) break;
  if (library_) inspector_ = library_->inspector_get_default();
  return library_;
}

void LauncherBadge::show(std::optional<std::int64_t> count, std::string desktop_id) {
  desktop_id_ = std::move(desktop_id);
  const LauncherLibrary* lib = library();
  if (!lib || !inspector_) return;
  if (!lib->inspector_get_unity_running(inspector_)) return;
  if (!entry_) {
    const bool has_nul = desktop_id_.find('\0') != std::string::npos;
    entry_ = lib->entry_get_for_desktop_id(has_nul ? "" : desktop_id_.c_str());
    if (!entry_) return;
  }
  lib->entry_set_count(entry_, count.value_or(0));
  lib->entry_set_count_visible(entry_, count.has_value());
}

}  // namespace zarvo
