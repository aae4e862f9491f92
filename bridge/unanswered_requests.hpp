// Scheme requests that get no answer at all (a call with a wrong invoke key).
// Each is held, so it stays open and the page's fetch neither resolves nor
// fails (a failed fetch would make the transport resend the call by message).
// The hold is per view and bounded, so a page that sends such calls without
// end cannot grow the shell's memory without end; it is let go when the view
// commits a new document (the page that waited is gone) or is destroyed.
#pragma once

#include <cstddef>
#include <deque>

#include <webkit2/webkit2.h>

#include "shell/base/glib_ptr.hpp"

namespace zarvo {

inline constexpr std::size_t unanswered_requests_per_view = 256;

// An ordered hold on GObjects: at most `limit`, the oldest let go first.
class UnansweredRequests {
 public:
  explicit UnansweredRequests(std::size_t limit = unanswered_requests_per_view) : limit_(limit) {}

  // Takes a reference of its own.
  void hold(GObject* object);
  void release_all() { held_.clear(); }
  std::size_t size() const { return held_.size(); }

 private:
  std::size_t limit_;
  std::deque<GObjectPtr<GObject>> held_;
};

// Holds the request in the list of the view that made it (main thread).  A
// request without a view is let go at once: there is no page left to wait.
void hold_unanswered_request(WebKitURISchemeRequest* request);

// How many requests the view holds (0 when it holds none).
std::size_t unanswered_request_count(WebKitWebView* view);

}  // namespace zarvo
