// A web view as the rest of the framework sees it: its label, its window's
// label, script evaluation from any thread, and the table of the native
// objects its pages made.
#pragma once

#include <memory>
#include <string>

#include "shell/core/page_resource_table.hpp"

typedef struct _WebKitWebView WebKitWebView;

namespace zarvo {

class WebviewHandle {
 public:
  virtual ~WebviewHandle() = default;
  virtual const std::string& label() const = 0;
  virtual const std::string& window_label() const = 0;
  // Runs the script in the view's top frame.  From another thread it goes to
  // the main thread first; scripts keep the order in which they were sent, and
  // those sent before the first committed load wait for that commit.
  virtual void eval(std::string script) = 0;
  // The URL of the view's committed document (main thread).
  virtual std::string current_url() const = 0;
  // False once the view has been destroyed.
  virtual bool alive() const = 0;
  // Main thread only: the web engine's view; null once it is destroyed, and
  // for views that have none (tests).
  virtual WebKitWebView* native() const { return nullptr; }

  // The objects this view's pages made; emptied when the view is destroyed.
  PageResourceTable& resources() const { return resources_; }

 private:
  mutable PageResourceTable resources_;
};

using WebviewRef = std::shared_ptr<WebviewHandle>;

}  // namespace zarvo
