/*
 * Carries page calls into the shell and their replies back by two routes: requests to the "ipc"
 * scheme and script messages named "ipc". Both find the view through the label stored on a
 * GObject, read the input into a BridgeCall, stamp it with the number of the asking document and
 * pass it to admit_call with a closure that later delivers the reply. The "zarvo" scheme answers
 * from the asset store through the same finish_request. The registered callbacks get a heap copy
 * of the ShellHandle as user data, which is deleted together with the registration.
 */
#include "bridge/webview_bridge.hpp"

#include <cstdio>
#include <exception>
#include <memory>

#include <gio/gio.h>
#include <libsoup/soup.h>

#include "bridge/admit_call.hpp"
#include "bridge/bridge_scripts.hpp"
#include "bridge/fallback_message.hpp"
#include "bridge/scheme_request.hpp"
#include "bridge/unanswered_requests.hpp"
#include "shell/base/glib_ptr.hpp"
#include "shell/core/app_manager.hpp"
#include "shell/core/channel_queue.hpp"
#include "shell/core/page_channel.hpp"
#include "shell/core/reply_scripts.hpp"

namespace zarvo {

namespace {

// Only the presence of this object data counts; its value is a plain non-null marker.
constexpr const char* schemes_registered_key = "zarvo-bridge-schemes";

std::string_view pattern_name(SecuritySpec::Pattern pattern) {
  return pattern == SecuritySpec::Pattern::isolation ? "isolation" : "brownfield";
}

// Null comes back for a null object and for one without a label, so callers must test the result.
// The view is looked up afresh on each call, since it may have been unregistered since the last
// one.
WebviewRef find_view(const ShellHandle& app, gpointer object) {
  if (!object) return nullptr;
  const auto* label = static_cast<const char*>(g_object_get_data(G_OBJECT(object), webview_label_data_key));
  if (!label) return nullptr;
  return app.manager().webviews().find(label);
}

// A scheme request may be answered from a worker; its last reference must
// still go on the main thread, where WebKit objects live.
class MainThreadRequest {
 public:
  // The reference of its own keeps the request valid after the scheme callback has returned, for
  // as long as a reply closure is alive.
  MainThreadRequest(ShellHandle app, WebKitURISchemeRequest* request) : app_(std::move(app)), request_(retain(request)) {}
  ~MainThreadRequest() {
    // On the main thread nothing special is needed: the member's own destructor drops the
    // reference right after this body.
    if (!request_ || app_.on_main_thread()) return;
    auto owned = std::make_shared<GObjectPtr<WebKitURISchemeRequest>>(std::move(request_));
    // A closed loop takes nothing: the process is ending, let the reference go.
    if (!app_.send_to_main([owned] {})) (void)owned->release();
  }
  // One object stands for one reference, so copies of the reply closure share it through a
  // shared_ptr instead.
  MainThreadRequest(const MainThreadRequest&) = delete;
  MainThreadRequest& operator=(const MainThreadRequest&) = delete;

  WebKitURISchemeRequest* get() const { return request_.get(); }
  const ShellHandle& app() const { return app_; }

 private:
  ShellHandle app_;
  GObjectPtr<WebKitURISchemeRequest> request_;
};

// Must run on the main thread, since it works on WebKit objects. The body is moved to the heap and
// lent to GLib, so even a large answer reaches WebKit without a copy here.
void finish_request(WebKitURISchemeRequest* request, SchemeAnswer answer) {
  auto* body = new Bytes(std::move(answer.body));
  // The free function receives the Bytes object itself, not its data pointer, so it deletes the
  // whole vector once the last user of the GBytes is done.
  GBytesPtr bytes(g_bytes_new_with_free_func(body->data(), body->size(),
                                             [](gpointer data) { delete static_cast<Bytes*>(data); }, body));
  gsize size = g_bytes_get_size(bytes.get());
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
  GObjectPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(size)));
  webkit_uri_scheme_response_set_status(response.get(), answer.status, soup_status_get_phrase(answer.status));
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : answer.headers) {
    // The content type reaches the page's fetch only when it is a header too.
    if (g_ascii_strcasecmp(name.c_str(), "Content-Type") == 0)
      webkit_uri_scheme_response_set_content_type(response.get(), value.c_str());
    // Appending keeps repeated header names as separate entries, where a replace would leave just
    // the last.
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// Copies the request into plain values, so the parsing behind read_scheme_request needs no web
// engine. A missing method or URI becomes an empty string and a missing body stays empty.
SchemeRequest read_request(WebKitURISchemeRequest* request) {
  SchemeRequest out;
  if (const char* method = webkit_uri_scheme_request_get_http_method(request)) out.method = method;
  if (const char* uri = webkit_uri_scheme_request_get_uri(request)) out.uri = uri;
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
    // The walk finishes before this call returns, so passing the address of the local header list
    // is sound.
    soup_message_headers_foreach(
        headers,
        [](const char* name, const char* value, gpointer data) {
          static_cast<HeaderList*>(data)->emplace_back(name ? name : "", value ? value : "");
        },
        &out.headers);
  }
  // The getter hands over a full reference, which the smart pointer drops at the end.
  GObjectPtr<GInputStream> body(webkit_uri_scheme_request_get_http_body(request));
  if (body) {
    // WebKit hands the whole body as an in-memory stream, so reads do not
    // block.  A call's body fits one read; a larger one is sized first and
    // read in one go rather than grown chunk by chunk.
    std::uint8_t chunk[16384];
    gssize got = g_input_stream_read(body.get(), chunk, sizeof chunk, nullptr, nullptr);
    if (got > 0) out.body.assign(chunk, chunk + got);
    auto* seekable = G_IS_SEEKABLE(body.get()) ? G_SEEKABLE(body.get()) : nullptr;
    // Just a completely filled chunk hints at more data. With 40000 bytes, the first read takes
    // 16384, the seeks give at = 16384 and end = 40000, the body grows to 40000 and one read fills
    // the remaining 23616.
    if (got == static_cast<gssize>(sizeof chunk) && seekable && g_seekable_can_seek(seekable)) {
      goffset at = g_seekable_tell(seekable);
      if (g_seekable_seek(seekable, 0, G_SEEK_END, nullptr, nullptr)) {
        goffset end = g_seekable_tell(seekable);
        // The position goes back to where the first read stopped; left at the end, the stream
        // would have nothing more to give.
        if (g_seekable_seek(seekable, at, G_SEEK_SET, nullptr, nullptr) && end > at) {
          const std::size_t head = out.body.size();
          out.body.resize(head + static_cast<std::size_t>(end - at));
          gsize read = 0;
          g_input_stream_read_all(body.get(), out.body.data() + head, out.body.size() - head, &read, nullptr, nullptr);
          // Cuts the body to what really arrived, so a short read leaves no zero-filled tail for
          // the parser.
          out.body.resize(head + read);
        }
      }
    }
    // Whatever the size did not tell (or all of it, from another stream).
    while (got > 0) {
      // Zero means the end of the stream and a negative value an error; both stop the loop and
      // keep the bytes gathered so far.
      got = g_input_stream_read(body.get(), chunk, sizeof chunk, nullptr, nullptr);
      if (got > 0) out.body.insert(out.body.end(), chunk, chunk + got);
    }
  }
  return out;
}

// A request takes one of three paths: answered here at once, answered later through way_back, or
// held without an answer. WebKit calls this from C code, so exceptions are caught here.
void on_ipc_request(WebKitURISchemeRequest* request, gpointer data) {
  try {
    auto& app = *static_cast<ShellHandle*>(data);
    WebviewRef view = find_view(app, webkit_uri_scheme_request_get_web_view(request));
    auto reading = read_scheme_request(read_request(request), view != nullptr);
    if (auto* answer = std::get_if<SchemeAnswer>(&reading)) {
      finish_request(request, std::move(*answer));
      return;
    }
    auto held = std::make_shared<MainThreadRequest>(app, request);
    // May be called on any thread. On the main thread it finishes the request directly; on another
    // one the reply is still converted there, and just the WebKit part is posted to the main loop.
    ReplySlot::Deliver way_back = [held](BridgeReply reply) {
      auto finish = [held](SchemeAnswer answer) {
        try {
          finish_request(held->get(), std::move(answer));
        } catch (const std::exception& e) {
          std::fprintf(stderr, "zarvo: could not finish a bridge answer: %s\n", e.what());
        }
      };
      if (held->app().on_main_thread()) {
        finish(scheme_reply_answer(std::move(reply)));
        return;
      }
      // The answer sits behind a shared_ptr because the lambda's captures are const, while finish
      // needs to move the body out.
      held->app().send_to_main(
          [finish, answer = std::make_shared<SchemeAnswer>(scheme_reply_answer(std::move(reply)))] {
            finish(std::move(*answer));
          });
    };
    ShellHandle handle = app;
    // The answer needs no document check: WebKit ends the request with the
    // document that made it, so a later page never sees it.
    auto& call = std::get<BridgeCall>(reading);
    call.document = view->document();
    // No answer at all for a wrong key: the request is held open, not dropped.
    if (admit_call(handle, view, std::move(call), std::move(way_back)) ==
        CallAdmission::wrong_key)
      hold_unanswered_request(request);
  } catch (const std::exception& e) {
    // The page learns the reason from a status 500 answer. A second exception while building that
    // answer is swallowed.
    std::fprintf(stderr, "zarvo: a bridge request failed: %s\n", e.what());
    try {
      finish_request(request, scheme_failure_answer(e.what()));
    } catch (...) {
    }
  } catch (...) {
    std::fputs("zarvo: a bridge request failed\n", stderr);
  }
}

// Maps the path to an asset key by removing one leading slash: "/js/app.js" becomes "js/app.js",
// while "/" or a missing path becomes "index.html".
void on_own_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
  try {
    auto& app = *static_cast<ShellHandle*>(data);
    const char* path = webkit_uri_scheme_request_get_path(request);
    std::string key = path ? path : "";
    if (key.starts_with("/")) key.erase(0, 1);
    if (key.empty()) key = "index.html";
    SchemeAnswer answer;
    if (const auto* asset = app.manager().assets().find(key)) {
      gboolean uncertain = FALSE;
      // The guess uses both the name and the contents. GLib's content type is then turned into a
      // MIME type, and if either step gives null the generic binary type is used.
      GCharPtr type(g_content_type_guess(key.c_str(), asset->data(), asset->size(), &uncertain));
      GCharPtr mime(type ? g_content_type_get_mime_type(type.get()) : nullptr);
      answer.headers.emplace_back("Content-Type", mime ? mime.get() : "application/octet-stream");
      // A copy, because finish_request consumes the body and the stored asset must serve later
      // requests.
      answer.body = *asset;
    } else {
      answer.status = 404;
      answer.headers.emplace_back("Content-Type", "text/plain");
      std::string_view text = "asset not found";
      answer.body.assign(text.begin(), text.end());
    }
    finish_request(request, std::move(answer));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zarvo: an asset request failed: %s\n", e.what());
  } catch (...) {
  }
}

void on_script_message(WebKitUserContentManager* content, WebKitJavascriptResult* result, gpointer data) {
  try {
    auto& app = *static_cast<ShellHandle*>(data);
    // Script messages name no view: its content manager carries the label.
    WebviewRef view = find_view(app, content);
    if (!view || !view->alive()) return;  // the view has gone: the message is dropped
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    if (!value) return;
    // A string is taken as it is and other values as JSON, so a posted {a: 1} is read as {"a":1}.
    // The value belongs to the result and is not freed here; the text is owned.
    GCharPtr text(jsc_value_is_string(value) ? jsc_value_to_string(value) : jsc_value_to_json(value, 0));
    std::string_view message = text ? std::string_view(text.get()) : std::string_view("null");
    auto reading = read_fallback_message(message, view->current_url());
    if (!reading) {
      view->eval(fallback_error_script(reading.error()));
      return;
    }
    auto queue = app.manager().state().get<ChannelQueue>();
    // The answer is evaluated in the page, so it goes only to the document
    // that asked: a later page of the view could read it otherwise.
    PageDocument caller = PageDocument::current(view);
    reading->call.document = caller.number;
    // The way back needs only the key and the two ids, not the body.
    BridgeCall ids;
    // Copied rather than moved, since the call still needs these fields when it goes to
    // admit_call.
    ids.key = reading->call.key;
    ids.callback_id = reading->call.callback_id;
    ids.error_id = reading->call.error_id;
    ReplySlot::Deliver way_back = [caller, queue, ids = std::move(ids), blocked = reading->custom_protocol_ipc_blocked](
                                      BridgeReply reply) {
      // The plan gives either a script to run or a channel body. The code relies on channel_body
      // being set whenever script is empty. Without a ChannelQueue in the state, the body is
      // written into the script itself.
      auto delivery = plan_fallback_delivery(ids, blocked, std::move(reply));
      if (delivery.script) {
        caller.eval(std::move(*delivery.script));
      } else if (queue) {
        send_through_callback_channel(*queue, caller, delivery.channel_callback_id, std::move(*delivery.channel_body));
      } else {
        caller.eval(callback_channel_inline_script(delivery.channel_callback_id, *delivery.channel_body));
      }
    };
    BridgeCall call = std::move(reading->call);
    ShellHandle handle = app;
    // The result is not needed: a script message leaves no open request behind, so a wrong key has
    // nothing to hold.
    admit_call(handle, view, std::move(call), std::move(way_back));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zarvo: a bridge message failed: %s\n", e.what());
  } catch (...) {
    std::fputs("zarvo: a bridge message failed\n", stderr);
  }
}

// Has the shape of a GClosureNotify, so GLib calls it when the signal connection goes away.
void delete_handle(gpointer data, GClosure*) { delete static_cast<ShellHandle*>(data); }

void register_scheme(WebKitWebContext* context, const char* scheme, WebKitURISchemeRequestCallback callback,
                     const ShellHandle& app) {
  // The CORS setting lets pages of another origin fetch from the scheme, and the secure setting
  // keeps such requests from being treated as mixed content.
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
  webkit_web_context_register_uri_scheme(context, scheme, callback, new ShellHandle(app),
                                         [](gpointer data) { delete static_cast<ShellHandle*>(data); });
}

}  // namespace

std::vector<std::string> bridge_script_list(const ShellHandle& app, std::string_view window_label,
                                            std::string_view webview_label) {
  AppManager& manager = app.manager();
  const ShellConfig& config = manager.config();
  std::vector<std::string> scripts;
  scripts.emplace_back(ipc_handler_script());
  scripts.emplace_back(marker_script());
  scripts.push_back(manager.transport_script());
  scripts.push_back(render_metadata_script(window_label, webview_label));
  scripts.push_back(render_core_bundle(config.security.freeze_prototype, pattern_name(config.security.pattern)));
  // Entries without an initialisation script add nothing; the others are wrapped one by one, in
  // registry order.
  manager.plugins().with_entries([&](std::vector<PluginRegistry::Entry>& entries) {
    for (const auto& entry : entries)
      if (auto script = entry->page_init_script()) scripts.push_back(wrap_page_init_script(*script));
  });
  // The page scripts alone depend on this setting; everything above is added regardless.
  if (config.inject_global_api)
    for (std::string_view script : manager.page_scripts()) scripts.emplace_back(script);
  return scripts;
}

void inject_bridge_scripts(WebKitUserContentManager* content, const std::vector<std::string>& scripts) {
  using UserScriptPtr = std::unique_ptr<WebKitUserScript, CFree<webkit_user_script_unref>>;
  for (const auto& source : scripts) {
    // The two null lists mean no URL is allowed or blocked specially, so the script runs on
    // whatever page the view loads.
    UserScriptPtr script(webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
    // The manager takes its own reference, so the local one may be dropped at the end of each
    // round.
    webkit_user_content_manager_add_script(content, script.get());
  }
}

void register_bridge_schemes(WebKitWebContext* context, const ShellHandle& app) {
  // The mark lives on the context, so a different context still gets its own registration.
  if (!context || g_object_get_data(G_OBJECT(context), schemes_registered_key)) return;
  g_object_set_data(G_OBJECT(context), schemes_registered_key, GINT_TO_POINTER(1));
  register_scheme(context, "zarvo", on_own_scheme_request, app);
  register_scheme(context, "ipc", on_ipc_request, app);
}

void connect_bridge_message_handler(WebKitUserContentManager* content, const ShellHandle& app,
                                    std::string_view webview_label) {
  // Copied with its length because a string_view need not end in a null byte, while find_view
  // reads the label as a C string. Setting it again frees the previous copy.
  g_object_set_data_full(G_OBJECT(content), webview_label_data_key,
                         g_strndup(webview_label.data(), webview_label.size()), g_free);
  webkit_user_content_manager_register_script_message_handler(content, "ipc");
  g_signal_connect_data(content, "script-message-received::ipc", G_CALLBACK(on_script_message), new ShellHandle(app),
                        delete_handle, GConnectFlags(0));
}

}  // namespace zarvo
