// The process-wide map from a web-view data directory to its WebKit web
// context, behind one lock.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include <webkit2/webkit2.h>

#include "shell/base/glib_ptr.hpp"
#include "shell/core/shell_handle.hpp"

namespace zarvo {

struct WebContextEntry {
  GObjectPtr<WebKitWebContext> context;
  bool automation = false;
  // The view an automation session drives (weak: cleared when it goes).
  WebKitWebView* automation_view = nullptr;
};

class WebContextStore {
 public:
  static WebContextStore& global();

  // Main thread.  Runs fn(entry) with the store's lock held, making the
  // context for the directory first when there is none: data and cache below
  // the directory, cookies kept in its file "cookies" as text, the bridge's
  // schemes registered once.
  template <class F>
  decltype(auto) with_context(const std::optional<std::string>& data_dir, const ShellHandle& app, F&& fn) {
    std::lock_guard lock(mutex_);
    return std::forward<F>(fn)(entry_for(data_dir, app));
  }

  // Main thread: the view that "create-web-view" of an automation session
  // answers with.
  static void set_automation_view(WebContextEntry& entry, WebKitWebView* view);

 private:
  WebContextEntry& entry_for(const std::optional<std::string>& data_dir, const ShellHandle& app);

  std::mutex mutex_;
  std::map<std::optional<std::string>, WebContextEntry> contexts_;
};

}  // namespace zarvo
