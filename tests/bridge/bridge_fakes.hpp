// Test doubles for the bridge: a web view that records what it is asked to
// evaluate, and an application manager without a window.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "shell/app_manager.hpp"
#include "shell/shell_handle.hpp"
#include "shell/webview_handle.hpp"

namespace zarvo::bridge_test {

class RecordingView : public WebviewHandle {
 public:
  RecordingView(std::string label, std::string window_label, std::string url = "https://app.example/")
      : label_(std::move(label)), window_label_(std::move(window_label)), url_(std::move(url)) {}
  const std::string& label() const override { return label_; }
  const std::string& window_label() const override { return window_label_; }
  void eval(std::string script) override {
    std::lock_guard lock(mutex_);
    scripts_.push_back(std::move(script));
  }
  std::string current_url() const override { return url_; }
  bool alive() const override { return alive_; }

  std::vector<std::string> scripts() const {
    std::lock_guard lock(mutex_);
    return scripts_;
  }
  void destroy() { alive_ = false; }

 private:
  std::string label_, window_label_, url_;
  mutable std::mutex mutex_;
  std::vector<std::string> scripts_;
  bool alive_ = true;
};

inline constexpr const char* test_bridge_key = "rHV:[aDJ2b<G&#/+0x7L";

// A manager with the test key and an empty configuration; no event loop.
inline ShellHandle make_test_app(ShellConfig config = {}) {
  ShellContext context;
  context.config = std::move(config);
  context.permission_table = std::make_unique<PermissionTable>();
  auto manager = std::make_shared<AppManager>(std::move(context), test_bridge_key, "/* transport */");
  auto main_thread = std::make_shared<MainThreadRecord>(MainThreadRecord{std::this_thread::get_id()});
  return ShellHandle(std::move(manager), nullptr, std::move(main_thread));
}

}  // namespace zarvo::bridge_test
