// A web view as the rest of the framework sees it: its label, its window's
// label, script evaluation from any thread, and the table of the native
// objects its pages made.
#pragma once

#include <cstdint>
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
  // The number of the view's committed document: 0 before the first commit,
  // one more at every commit (a same-document navigation is none).
  virtual std::uint64_t document() const = 0;
  // Like eval, in the same order, but only while `document` is still the
  // view's committed one when the script reaches the main thread; after
  // another commit (or before the first) it is dropped unseen.
  virtual void eval_in_document(std::uint64_t document, std::string script) = 0;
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

// One document of a view: the one a call came from, and the only one its
// answers and channel messages may reach.
struct PageDocument {
  WebviewRef view;
  std::uint64_t number = 0;

  // The view's committed document now.
  static PageDocument current(WebviewRef view) {
    std::uint64_t number = view ? view->document() : 0;
    return {std::move(view), number};
  }
  void eval(std::string script) const {
    if (view) view->eval_in_document(number, std::move(script));
  }
  bool alive() const { return view && view->alive(); }
};

}  // namespace zarvo
