// A web view that records the scripts handed to it.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "shell/webview_handle.hpp"

namespace zarvo::testing {

// Scripts are kept in call order and nothing is run, so a test can compare the exact text.
class FakeWebview : public WebviewHandle {
 public:
  FakeWebview(std::string label, std::string window_label)
      : label_(std::move(label)), window_label_(std::move(window_label)) {}
  const std::string& label() const override { return label_; }
  const std::string& window_label() const override { return window_label_; }
  void eval(std::string script) override {
    std::lock_guard lock(mutex_);
    scripts_.push_back(std::move(script));
  }
  std::string current_url() const override { return "https://ferrowind.example/"; }
  bool alive() const override { return alive_; }

  // Returns a copy made under the lock, so the caller can go through it while eval adds more.
  std::vector<std::string> scripts() const {
    std::lock_guard lock(mutex_);
    return scripts_;
  }
  // Changes only what alive() reports; eval would still record a script afterwards.
  void kill() { alive_ = false; }

 private:
  std::string label_;
  std::string window_label_;
  // Mutable because the const scripts() has to lock it too.
  mutable std::mutex mutex_;
  std::vector<std::string> scripts_;
  bool alive_ = true;
};

}  // namespace zarvo::testing
