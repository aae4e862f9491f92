// Making a configured window with its web view (the Ready step, main thread).
#pragma once

#include <atomic>
#include <expected>
#include <memory>
#include <string>

#include <gtk/gtk.h>

#include "shell/glib_ptr.hpp"
#include "shell/shell_context.hpp"
#include "shell/shell_handle.hpp"
#include "shell/window_handle.hpp"

namespace zarvo {

class WindowImpl : public WindowHandle {
 public:
  WindowImpl(std::string label, GtkWindow* window) : label_(std::move(label)), window_(retain(window)) {}
  const std::string& label() const override { return label_; }
  // Main thread; null once the window is destroyed.
  GtkWindow* native() const { return alive_.load() ? window_.get() : nullptr; }
  bool alive() const { return alive_.load(); }
  void on_destroyed() {
    alive_.store(false);
    window_.reset();
  }

 private:
  std::string label_;
  GObjectPtr<GtkWindow> window_;
  std::atomic<bool> alive_{true};
};

// Makes the window and its view from spec, registers both under the label and
// announces them.  Returns once the window is shown and the view has started
// loading.  The error is the text after "Failed to setup app: ".
std::expected<void, std::string> create_configured_window(const ShellHandle& app, GtkApplication* gtk_app,
                                                          const WindowSpec& spec);

}  // namespace zarvo
