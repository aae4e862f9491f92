// The count badge on the application's launcher entry, through the Unity
// launcher library when the desktop has it.  Application-wide; main thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zarvo {

// The launcher library's functions, once loaded.
struct LauncherLibrary;

class LauncherBadge {
 public:
  // Shows the count, or hides the badge for none.  The library is looked for
  // once per run; without it, its inspector, or a running launcher, nothing
  // is shown and nothing fails.
  void show(std::optional<std::int64_t> count, std::string desktop_id);

 private:
  const LauncherLibrary* library();

  bool tried_ = false;
  const LauncherLibrary* library_ = nullptr;
  void* inspector_ = nullptr;
  std::string desktop_id_;
  void* entry_ = nullptr;
};

}  // namespace zarvo
