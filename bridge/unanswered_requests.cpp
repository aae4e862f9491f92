/*
 * Keeps references to requests that will not be answered, in a bounded list attached to the web
 * view. The list is created at the first hold and emptied by the view's own signals.
 */
#include "bridge/unanswered_requests.hpp"

namespace zarvo {

namespace {

// Key of the list in the view's GObject data.
constexpr const char* held_key = "zarvo-unanswered-requests";

UnansweredRequests* held_of(gpointer view) {
  return static_cast<UnansweredRequests*>(g_object_get_data(G_OBJECT(view), held_key));
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  // Started loads may still fail and leave the old page waiting.
  if (event != WEBKIT_LOAD_COMMITTED) return;
  if (auto* held = held_of(view)) held->release_all();
}

void on_destroy(GtkWidget* view, gpointer) {
  // The requests may hold the view: let go here, not when it is finalized.
  if (auto* held = held_of(view)) held->release_all();
}

}  // namespace

void UnansweredRequests::hold(GObject* object) {
  // A limit of zero must return here: the loop below would otherwise pop from an empty deque.
  if (!object || limit_ == 0) return;
  while (held_.size() >= limit_) held_.pop_front();
  held_.push_back(retain(object));
}

void hold_unanswered_request(WebKitURISchemeRequest* request) {
  WebKitWebView* view = request ? webkit_uri_scheme_request_get_web_view(request) : nullptr;
  if (!view) return;
  UnansweredRequests* held = held_of(view);
  if (!held) {
    // The view owns the list, and the signals are connected only on creation, so they are not
    // connected twice.
    held = new UnansweredRequests();
    g_object_set_data_full(G_OBJECT(view), held_key, held,
                           [](gpointer data) { delete static_cast<UnansweredRequests*>(data); });
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
    g_signal_connect(view, "destroy", G_CALLBACK(on_destroy), nullptr);
  }
  held->hold(G_OBJECT(request));
}

std::size_t unanswered_request_count(WebKitWebView* view) {
  // Asking for the count creates no list.
  const UnansweredRequests* held = view ? held_of(view) : nullptr;
  return held ? held->size() : 0;
}

}  // namespace zarvo
