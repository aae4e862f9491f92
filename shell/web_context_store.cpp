/*
 * Makes one WebKit context per data directory on first use and hands back the same one afterwards.
 * entry_for sets up storage, cookies, automation and the bridge schemes before a view can use the
 * context. When an automation session starts, its request for a view is answered from the entry's
 * automation_view, which a caller sets separately. Signal handlers keep the entry's address, so
 * entries must stay where they are in the map.
 */
#include "shell/web_context_store.hpp"

#include <cstdlib>
#include <filesystem>

#include "bridge/webview_bridge.hpp"
#include "shell/core/app_manager.hpp"
#include "shell/webview_automation.hpp"

namespace zarvo {

namespace {

WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer data) {
  return static_cast<WebContextEntry*>(data)->automation_view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto* entry = static_cast<WebContextEntry*>(data);
  auto* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "zarvo");
  webkit_application_info_set_version(info, 1, 0, 0);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  // The entry is passed, not its view, so the answer is whichever view is set when the session
  // asks; it is null when that view is gone.
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), entry);
}

}  // namespace

WebContextStore& WebContextStore::global() {
  // Web contexts live as long as the process.
  static auto* store = new WebContextStore;
  return *store;
}

void WebContextStore::set_automation_view(WebContextEntry& entry, WebKitWebView* view) {
  // GObject clears the field through its address when the view goes. The old registration must be
  // removed first, or the end of the old view would null a field that already points to the new
  // one.
  if (entry.automation_view != nullptr)
    g_object_remove_weak_pointer(G_OBJECT(entry.automation_view), reinterpret_cast<gpointer*>(&entry.automation_view));
  entry.automation_view = view;
  if (view != nullptr) g_object_add_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(&entry.automation_view));
}

WebContextEntry& WebContextStore::entry_for(const std::optional<std::string>& data_dir, const ShellHandle& app) {
  // Entries are never removed, so references into the map stay valid.
  if (auto it = contexts_.find(data_dir); it != contexts_.end()) return it->second;
  // Read before the next line inserts the entry, after which the map is never empty.
  bool first = contexts_.empty();
  auto& entry = contexts_[data_dir];

  GObjectPtr<WebKitWebsiteDataManager> data_manager;
  if (data_dir) {
    data_manager.reset(WEBKIT_WEBSITE_DATA_MANAGER(g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory",
                                                                data_dir->c_str(), "base-cache-directory",
                                                                data_dir->c_str(), nullptr)));
  } else {
    // No directory is a key of its own, and such a context uses WebKit's default locations.
    data_manager.reset(WEBKIT_WEBSITE_DATA_MANAGER(g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, nullptr)));
  }
  // The context takes its own reference to the data manager, so the local one can go at return.
  entry.context.reset(webkit_web_context_new_with_website_data_manager(data_manager.get()));
  if (data_dir) {
    std::string cookies = (std::filesystem::path(*data_dir) / "cookies").string();
    webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(data_manager.get()),
                                                 cookies.c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_TEXT);
  }
  // The decision is made once, when the context is made; later calls for the same directory return
  // the stored result, and views copy it from the entry.
  entry.automation = automation_allowed(std::getenv("ZARVO_WEBVIEW_AUTOMATION"), first);
  webkit_web_context_set_automation_allowed(entry.context.get(), entry.automation ? TRUE : FALSE);
  if (entry.automation)
    g_signal_connect(entry.context.get(), "automation-started", G_CALLBACK(on_automation_started), &entry);
  // Deprecated in this WebKit, still honoured: scrollbars are drawn by the page.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  webkit_web_context_set_use_system_appearance_for_scrollbars(entry.context.get(), FALSE);
  G_GNUC_END_IGNORE_DEPRECATIONS
  register_bridge_schemes(entry.context.get(), app);
  return entry;
}

}  // namespace zarvo
