/*
 * Creates a window's web view and gives other threads a handle for running scripts in it.
 * create_webview builds the view inside its context, connects the signals and installs the bridge
 * before it requests the first page. Load signals then drive the handle: the first commit releases
 * the scripts held so far, and each commit raises the document number and updates the URL. Plugins
 * hear of page loads and can refuse navigations. Destroying the view shuts the handle and takes
 * its label out of the registry, while holders of the handle may keep it longer.
 */
#include "shell/webview.hpp"

#include "bridge/webview_bridge.hpp"
#include "shell/base/callback_guard.hpp"
#include "shell/core/app_manager.hpp"
#include "shell/side_buttons.hpp"
#include "shell/web_context_store.hpp"
#include "shell/webview_drag.hpp"

namespace zarvo {

WebviewImpl::WebviewImpl(ShellHandle app, std::string label, std::string window_label, WebKitWebView* view)
    : app_(std::move(app)), label_(std::move(label)), window_label_(std::move(window_label)), view_(retain(view)) {}

template <typename Fn>
void WebviewImpl::on_main(Fn fn) {
  // On the main thread fn runs before on_main returns, ahead of work still in the queue. From
  // other threads it is queued with a weak pointer, so waiting work does not keep the handle
  // alive. This needs the object to be owned by a shared_ptr.
  if (app_.on_main_thread()) {
    fn(*this);
    return;
  }
  // Dropped when the loop is gone: there is no page left to run it.
  app_.send_to_main([weak = weak_from_this(), fn = std::move(fn)]() mutable {
    if (auto self = weak.lock()) fn(*self);
  });
}

void WebviewImpl::eval(std::string script) {
  on_main([script = std::move(script)](WebviewImpl& self) mutable { self.eval_on_main(std::move(script)); });
}

// document is a number read earlier from document(). If a caller read 3 and another page has since
// committed, the number is 4 and the script is dropped. Before the first commit the script is
// dropped too, not held as eval does, although the number 0 would match.
void WebviewImpl::eval_in_document(std::uint64_t document, std::string script) {
  on_main([document, script = std::move(script)](WebviewImpl& self) mutable {
    self.eval_in_document_on_main(document, std::move(script));
  });
}

void WebviewImpl::eval_in_document_on_main(std::uint64_t document, std::string script) {
  // Compared here, on the thread that sees the commits, so a commit between
  // the answer and its delivery still counts.
  if (!committed_ || document != document_.load()) return;
  eval_on_main(std::move(script));
}

void WebviewImpl::eval_on_main(std::string script) {
  if (!alive() || !view_) return;
  // Until the first commit there is no page of ours to run in, so scripts wait in order of
  // arrival.
  if (!committed_) {
    pending_.push_back(std::move(script));
    return;
  }
  // The length is passed, so the script need not end at a null byte. It runs in the page's main
  // script world, and with no callback its result and errors are not collected.
  webkit_web_view_evaluate_javascript(view_.get(), script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                      nullptr, nullptr, nullptr, nullptr);
}

std::string WebviewImpl::current_url() const {
  std::lock_guard lock(url_mutex_);
  return url_;
}

void WebviewImpl::set_url(std::string url) {
  std::lock_guard lock(url_mutex_);
  url_ = std::move(url);
}

void WebviewImpl::on_load_committed() {
  if (!view_) return;
  // Raised for every commit, a reload of the same address included, so the first page is document
  // 1. It comes before the held scripts run, so they belong to the new number.
  document_.fetch_add(1);
  const gchar* uri = webkit_web_view_get_uri(view_.get());
  set_url(uri ? uri : "");
  if (committed_) return;
  // Set before the loop below, because eval_on_main would otherwise put each script back into
  // pending_.
  committed_ = true;
  auto queued = std::move(pending_);
  pending_.clear();
  for (auto& script : queued) eval_on_main(std::move(script));
}

void WebviewImpl::on_load_finished() {
  if (!view_) return;
  // A missing URI leaves the last known one in place, unlike at a commit, where it is stored as an
  // empty string.
  if (const gchar* uri = webkit_web_view_get_uri(view_.get())) set_url(uri);
}

void WebviewImpl::on_uri_changed() {
  // A same-document navigation changes the URI without a load; during a
  // load the URI is the provisional one until the commit.
  if (!view_ || webkit_web_view_is_loading(view_.get())) return;
  if (const gchar* uri = webkit_web_view_get_uri(view_.get())) set_url(uri);
}

void WebviewImpl::on_destroyed() {
  // Cleared first, so that anything the next steps set off finds native() null and eval without
  // effect. The view reference is released last.
  alive_.store(false);
  pending_.clear();
  resources().clear();
  view_.reset();
}

namespace {


// Data for the signal handlers, owned by the view. It has its own copy of the label because the
// registry entry must be erased even when the handle is already gone.
struct ViewSignals {
  ShellHandle app;
  std::weak_ptr<WebviewImpl> handle;
  std::string label;
};

void notify_page_load(ViewSignals& s, PageLoadPhase phase) {
  auto handle = s.handle.lock();
  // After destruction native() is null, so plugins get no more load events for this view.
  if (!handle || !handle->native()) return;
  const gchar* uri = webkit_web_view_get_uri(handle->native());
  std::string url = uri ? uri : "";
  WebviewRef ref = handle;
  s.app.manager().plugins().with_entries([&](auto& entries) {
    for (auto& entry : entries) entry->on_page_load(ref, url, phase);
  });
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  guarded("page load", [&] {
    auto& s = *static_cast<ViewSignals*>(data);
    auto handle = s.handle.lock();
    if (!handle) return;
    switch (event) {
      case WEBKIT_LOAD_STARTED:
        notify_page_load(s, PageLoadPhase::started);
        break;
      case WEBKIT_LOAD_COMMITTED:
        // The handle is updated before the plugins are told, so a plugin that asks for the URL or
        // document number gets those of the new page.
        handle->on_load_committed();
        notify_page_load(s, PageLoadPhase::committed);
        break;
      case WEBKIT_LOAD_FINISHED:
        handle->on_load_finished();
        notify_page_load(s, PageLoadPhase::finished);
        break;
      default:
        break;
    }
  });
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  // New-window and response decisions are left to WebKit; only navigations are put to the plugins.
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  bool refused = guarded("navigation check", [&] {
    auto& s = *static_cast<ViewSignals*>(data);
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const gchar* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    std::string url = uri ? uri : "";
    // The first entry that answers false refuses the navigation, and the entries after it are not
    // asked. A request without a URI is still checked, as an empty string.
    return s.app.manager().plugins().with_entries([&](auto& entries) {
      for (auto& entry : entries)
        if (!entry->on_navigation(s.label, url)) return true;
      return false;
    });
  }, false);
  if (!refused) return FALSE;  // WebKit's default: proceed
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

void on_uri_notify(GObject*, GParamSpec*, gpointer data) {
  guarded("uri change", [&] {
    if (auto handle = static_cast<ViewSignals*>(data)->handle.lock()) handle->on_uri_changed();
  });
}

void on_view_destroy(GtkWidget*, gpointer data) {
  guarded("view destroyed", [&] {
    auto& s = *static_cast<ViewSignals*>(data);
    if (auto handle = s.handle.lock()) handle->on_destroyed();
    // Done after the handle is shut, so whoever still holds it sees a dead view rather than a live
    // one that is no longer registered.
    s.app.manager().webviews().erase(s.label);
  });
}

std::string load_url(const WindowUrl& url) {
  switch (url.kind) {
    case WindowUrl::Kind::external:
    case WindowUrl::Kind::custom:
      return url.text;
    case WindowUrl::Kind::app_path: {
      std::string_view path = url.text;
      while (!path.empty() && path.front() == '/') path.remove_prefix(1);
      return "zarvo://localhost/" + std::string(path);
    }
  }
  return url.text;
}

void apply_settings(WebKitWebView* view, const WindowSpec& spec) {
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_enable_webgl(settings, TRUE);
  webkit_settings_set_enable_webaudio(settings, TRUE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  webkit_settings_set_enable_page_cache(settings, TRUE);
  webkit_settings_set_javascript_can_access_clipboard(settings, FALSE);
  // A null user agent keeps WebKit's default one.
  webkit_settings_set_user_agent(settings, spec.user_agent ? spec.user_agent->c_str() : nullptr);
  webkit_settings_set_enable_developer_extras(settings, spec.devtools.value_or(false) ? TRUE : FALSE);
  webkit_settings_set_enable_javascript(settings, spec.javascript_disabled ? FALSE : TRUE);
  if (auto* im = webkit_web_view_get_input_method_context(view)) webkit_input_method_context_set_enable_preedit(im, FALSE);
}

void apply_background(WebKitWebView* view, const WindowSpec& spec) {
  // Transparency wins over a background color; with neither, WebKit's own background stays. Color
  // channels are scaled from 0-255 to 0-1, so 51 becomes 0.2.
  if (spec.transparent) {
    GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(view, &clear);
  } else if (spec.background_color) {
    const auto& c = *spec.background_color;
    GdkRGBA rgba{c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0};
    webkit_web_view_set_background_color(view, &rgba);
  }
}

}  // namespace

std::expected<std::shared_ptr<WebviewImpl>, std::string> create_webview(
    const ShellHandle& app, const WindowSpec& spec, GtkBox* box, const std::string& window_label,
    const std::optional<std::filesystem::path>& data_dir) {
  std::optional<std::string> dir_key;
  if (data_dir) dir_key = data_dir->string();
  const std::string& label = spec.label;

  // The store's lock is held while the view is made.
  return WebContextStore::global().with_context(
      dir_key, app, [&](WebContextEntry& entry) -> std::expected<std::shared_ptr<WebviewImpl>, std::string> {
        // The store's mutex is not recursive, so nothing called from here may ask the store for a
        // context again. The view takes its own references to the content manager and policies,
        // which can be set only at construction.
        GObjectPtr<WebKitUserContentManager> content(webkit_user_content_manager_new());
        GObjectPtr<WebKitWebsitePolicies> policies(
            webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr));
        GtkWidget* widget = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content.get(),
                                                    "web-context", entry.context.get(),
                                                    "is-controlled-by-automation", entry.automation ? TRUE : FALSE,
                                                    "website-policies", policies.get(), nullptr));
        if (widget == nullptr) return std::unexpected(std::string("runtime error: failed to create webview: the web engine made no view"));
        // A new widget has a floating reference; sinking it makes this pointer a real owner until
        // the function returns, whatever the box does.
        GObjectPtr<WebKitWebView> view(WEBKIT_WEB_VIEW(g_object_ref_sink(widget)));
        g_object_set_data_full(G_OBJECT(view.get()), webview_label_data_key, g_strdup(label.c_str()), g_free);

        apply_settings(view.get(), spec);
        apply_background(view.get(), spec);

        auto handle = std::make_shared<WebviewImpl>(app, label, window_label, view.get());
        // The handle is kept weak here, since it holds the view and the view holds this object.
        // Handlers may use the raw pointer because it is freed only with the view.
        auto* signals = new ViewSignals{app, handle, label};
        g_object_set_data_full(G_OBJECT(view.get()), "zarvo-view-signals", signals,
                               [](gpointer p) { delete static_cast<ViewSignals*>(p); });
        // A page closing its own window destroys the view; the window stays.
        g_signal_connect(view.get(), "close", G_CALLBACK(+[](WebKitWebView* v, gpointer) {
                           gtk_widget_destroy(GTK_WIDGET(v));
                         }),
                         nullptr);
        connect_side_buttons(view.get(), handle);
        g_signal_connect(view.get(), "load-changed", G_CALLBACK(on_load_changed), signals);
        g_signal_connect(view.get(), "decide-policy", G_CALLBACK(on_decide_policy), signals);
        g_signal_connect(view.get(), "notify::uri", G_CALLBACK(on_uri_notify), signals);
        g_signal_connect(view.get(), "destroy", G_CALLBACK(on_view_destroy), signals);
        connect_bridge_message_handler(content.get(), app, label);
        if (spec.drag_drop_enabled) connect_drag_events(view.get(), app, window_label);

        gtk_box_pack_start(box, widget, TRUE, TRUE, 0);

        // The scripts must be in the content manager before the load is requested, or the first
        // page could start without the bridge.
        inject_bridge_scripts(content.get(), bridge_script_list(app, window_label, label));
        // The first view of an automated context becomes the one a session drives. Once that view
        // is gone the pointer is null again, and the next view made takes its place.
        if (entry.automation && entry.automation_view == nullptr) WebContextStore::set_automation_view(entry, view.get());

        GObjectPtr<WebKitURIRequest> request(webkit_uri_request_new(load_url(spec.url).c_str()));
        // Requested after the handlers are connected, so the first load passes the navigation
        // check and its commit reaches the handle.
        webkit_web_view_load_request(view.get(), request.get());

        // A view that is not to be visible is still packed and loads its page; only showing it is
        // left out.
        if (spec.visible) gtk_widget_show(widget);
        if (spec.focus) gtk_widget_grab_focus(widget);
        return handle;
      });
}

}  // namespace zarvo
