// A window as the framework sees it: its label, its state cache and the
// table of the native objects made for it, usable from any thread, and on
// the main thread only the GTK window and the box that holds its content.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "shell/base/glib_ptr.hpp"
#include "shell/core/page_resource_table.hpp"
#include "shell/core/window_state.hpp"

typedef struct _GtkWindow GtkWindow;
typedef struct _GtkBox GtkBox;

namespace zarvo {

class WindowHandle {
 public:
  // A window without GTK objects (tests, or before they are made).
  explicit WindowHandle(std::string label) : label_(std::move(label)) {}
  WindowHandle(std::string label, GtkWindow* window, GtkBox* content)
      : label_(std::move(label)), window_(retain(window)), content_(retain(content)) {}
  WindowHandle(const WindowHandle&) = delete;
  WindowHandle& operator=(const WindowHandle&) = delete;

  const std::string& label() const { return label_; }
  // False once the window has been destroyed.
  bool alive() const { return alive_.load(); }

  WindowStateCache& state() { return state_; }
  const WindowStateCache& state() const { return state_; }

  PageResourceTable& resources() const { return resources_; }

  // Main thread only; null once the window is destroyed.
  GtkWindow* native() const { return alive() ? window_.get() : nullptr; }
  // Main thread only: the vertical box the web view sits in.
  GtkBox* content_box() const { return alive() ? content_.get() : nullptr; }

  // Main thread, when GTK destroys the window: the GTK objects and the
  // window's page resources are let go.
  void on_destroyed() {
    alive_.store(false);
    resources_.clear();
    content_.reset();
    window_.reset();
  }

 private:
  std::string label_;
  GObjectPtr<GtkWindow> window_;
  GObjectPtr<GtkBox> content_;
  std::atomic<bool> alive_{true};
  WindowStateCache state_;
  mutable PageResourceTable resources_;
};

using WindowRef = std::shared_ptr<WindowHandle>;

}  // namespace zarvo
