// What a window's signals last reported of it, kept per window so that
// queries from any thread answer without asking the desktop.  Positions and
// sizes are logical (GTK application) pixels.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>

#include "shell/core/shell_context.hpp"

namespace zarvo {

struct LogicalPosition {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const LogicalPosition&) const = default;
};

struct LogicalSize {
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool operator==(const LogicalSize&) const = default;
};

// Borderless fullscreen on a given monitor, or on the window's current one.
struct FullscreenMode {
  std::optional<int> monitor;
  bool operator==(const FullscreenMode&) const = default;
};

struct WindowState {
  LogicalPosition inner_position;
  LogicalSize inner_size;
  LogicalPosition outer_position;  // the frame, decorations included
  LogicalSize outer_size;
  std::int32_t scale_factor = 1;
  bool maximized = false;
  bool minimized = false;
  bool always_on_top = false;
  // Set by the windowing layer's own requests, not by the desktop's reports.
  std::optional<FullscreenMode> fullscreen;
  std::optional<Theme> preferred_theme;
  bool operator==(const WindowState&) const = default;
};

class WindowStateCache {
 public:
  WindowState get() const {
    std::lock_guard lock(mutex_);
    return state_;
  }
  // fn(WindowState&) under the lock, for one update.
  template <class F>
  void update(F&& fn) {
    std::lock_guard lock(mutex_);
    std::forward<F>(fn)(state_);
  }

 private:
  mutable std::mutex mutex_;
  WindowState state_;
};

}  // namespace zarvo
