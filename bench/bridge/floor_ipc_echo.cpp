// The round-trip floor: the least a GTK + WebKitGTK program does to carry a
// page's POST over an "ipc" scheme and back.  Its handler only echoes the
// body with the request's content type; the page is the benchmark's own,
// served from a "zarvo" scheme as in the framework.  "ipc://localhost/report"
// prints the page's figures as one JSON line and ends the program.
//   bridge-floor-ipc-echo [QUERY]     QUERY as the framework program's, and
//                                     "wire=1" for the shell's headers
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bridge_bench_page_js.hpp"
#include "echo_scheme.hpp"

namespace {

constexpr const char* page_prefix = R"(
// With "wire=1" the calls go in the shell's wire format (wireCall), so the
// floor shows what that format costs by itself.
const wire = new URLSearchParams(location.search).get('wire') === '1';
function floorCall(path, body, type) {
  const url = 'ipc://localhost/' + path;
  if (wire) return wireCall(url, body, type, 'rq6Zk0L{vK:x5^s>1!Dv');
  return fetch(url, { method: 'POST', body: body, headers: { 'Content-Type': type } })
    .then((r) => type === 'application/json' ? r.json() : r.arrayBuffer());
}
function benchSmall(i) { return floorCall('ping', JSON.stringify({ i: i }), 'application/json'); }
// The floor has no permissions: a refused call costs it an echo.
function benchRefused(i) {
  return floorCall('refused', JSON.stringify({ i: i }), 'application/json').then((a) => a.i === i);
}
function benchBulk(bytes) { return floorCall('bulk', bytes, 'application/octet-stream'); }
function benchReport(results) {
  fetch('ipc://localhost/report', { method: 'POST', body: JSON.stringify(results),
    headers: { 'Content-Type': 'application/json' } });
}
)";

std::string page_html() {
  std::string html = "<!doctype html><html><head><meta charset=\"utf-8\"><title>bench</title></head><body><script>";
  html += bridge_bench::wire_call_js;
  html += page_prefix;
  html += bridge_bench::roundtrip_page_js;
  html += "</script></body></html>";
  return html;
}

void on_page(WebKitURISchemeRequest* request, gpointer data) {
  auto* html = static_cast<std::string*>(data);
  GBytes* body = g_bytes_new_static(html->data(), html->size());
  bridge_bench::finish_bench_request(request, body, "text/html");
  g_bytes_unref(body);
}

void on_ipc(WebKitURISchemeRequest* request, gpointer) {
  std::vector<char> bytes = bridge_bench::read_echo_body(request);
  const char* path = webkit_uri_scheme_request_get_path(request);
  if (path && std::strcmp(path, "/report") == 0) {
    std::printf("%.*s\n", static_cast<int>(bytes.size()), bytes.data());
    std::fflush(stdout);
    gtk_main_quit();
  }
  bridge_bench::answer_echo(request, bytes);
}

}  // namespace

int main(int argc, char** argv) {
  // GTK is given no arguments, so argv[1] stays the page's query.
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "cannot open a display\n");
    return 1;
  }
  std::string html = page_html();
  WebKitWebContext* context = webkit_web_context_get_default();
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // Both schemes are set up before the page loads: "secure" keeps WebKit from treating them as
  // insecure content, and "cors enabled" lets the zarvo page fetch from ipc, which is a different
  // origin.
  for (const char* scheme : {"zarvo", "ipc"}) {
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
  }
  webkit_web_context_register_uri_scheme(context, "zarvo", on_page, &html, nullptr);
  webkit_web_context_register_uri_scheme(context, "ipc", on_ipc, nullptr, nullptr);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 400, 300);
  // Closing the window also ends the program, with status 0 but without a JSON line if no report
  // has arrived.
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  GtkWidget* view = webkit_web_view_new_with_context(context);
  gtk_container_add(GTK_CONTAINER(window), view);
  std::string url = "zarvo://localhost/index.html";
  if (argc > 1) url += std::string("?") + argv[1];
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), url.c_str());
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
