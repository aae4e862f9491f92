// The web view of a window: its handle for the rest of the framework, and its
// making (settings, handlers, scripts, first load).
#pragma once

#include <atomic>
#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <webkit2/webkit2.h>

#include "shell/base/glib_ptr.hpp"
#include "shell/core/shell_context.hpp"
#include "shell/core/shell_handle.hpp"
#include "shell/core/webview_handle.hpp"

namespace zarvo {

class WebviewImpl : public WebviewHandle, public std::enable_shared_from_this<WebviewImpl> {
 public:
  WebviewImpl(ShellHandle app, std::string label, std::string window_label, WebKitWebView* view);

  const std::string& label() const override { return label_; }
  const std::string& window_label() const override { return window_label_; }
  void eval(std::string script) override;
  std::uint64_t document() const override { return document_.load(); }
  void eval_in_document(std::uint64_t document, std::string script) override;
  std::string current_url() const override;
  bool alive() const override { return alive_.load(); }

  // Main thread; null once the view is destroyed.
  WebKitWebView* native() const override { return alive() ? view_.get() : nullptr; }

  // Main thread, from the view's signals.
  void on_load_committed();
  void on_load_finished();
  void on_uri_changed();
  void on_destroyed();

 private:
  void eval_on_main(std::string script);
  void eval_in_document_on_main(std::uint64_t document, std::string script);
  // Runs fn(self) on the main thread: now when on it, else through the loop
  // (dropped with the view, or when the loop is gone).
  template <typename Fn>
  void on_main(Fn fn);
  void set_url(std::string url);

  ShellHandle app_;
  std::string label_;
  std::string window_label_;
  GObjectPtr<WebKitWebView> view_;
  std::atomic<bool> alive_{true};
  // Main thread only: scripts held until the first committed load.
  bool committed_ = false;
  // Written on the main thread at each commit; read from any thread.
  std::atomic<std::uint64_t> document_{0};
  std::vector<std::string> pending_;
  mutable std::mutex url_mutex_;
  std::string url_;
};

// Makes the view inside box, with the bridge installed, and starts loading
// spec.url.  The error is the text after "Failed to setup app: ".
std::expected<std::shared_ptr<WebviewImpl>, std::string> create_webview(
    const ShellHandle& app, const WindowSpec& spec, GtkBox* box, const std::string& window_label,
    const std::optional<std::filesystem::path>& data_dir);

}  // namespace zarvo
