// The floor's scheme handler: it answers a POST with its own body and
// content type and the headers the bridge's answers carry.  The floor program
// serves its calls with it; the framework program serves "echo" with it, so
// the two programs can be compared with the same handler.
#pragma once

#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <vector>

namespace bridge_bench {

inline void finish_bench_request(WebKitURISchemeRequest* request, GBytes* body, const char* type) {
  GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(body)));
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", "*");
  soup_message_headers_append(headers, "Access-Control-Expose-Headers", "Zarvo-Response");
  soup_message_headers_append(headers, "Zarvo-Response", "ok");
  soup_message_headers_append(headers, "Content-Type", type);
  webkit_uri_scheme_response_set_content_type(response, type);
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

inline std::vector<char> read_echo_body(WebKitURISchemeRequest* request) {
  std::vector<char> bytes;
  if (GInputStream* in = webkit_uri_scheme_request_get_http_body(request)) {
    char chunk[65536];
    gssize got;
    while ((got = g_input_stream_read(in, chunk, sizeof chunk, nullptr, nullptr)) > 0)
      bytes.insert(bytes.end(), chunk, chunk + got);
    g_object_unref(in);
  }
  return bytes;
}

inline void answer_echo(WebKitURISchemeRequest* request, const std::vector<char>& bytes) {
  SoupMessageHeaders* in_headers = webkit_uri_scheme_request_get_http_headers(request);
  const char* type = in_headers ? soup_message_headers_get_one(in_headers, "Content-Type") : nullptr;
  GBytes* body = g_bytes_new(bytes.data(), bytes.size());
  finish_bench_request(request, body, type ? type : "application/octet-stream");
  g_bytes_unref(body);
}

inline void on_echo_request(WebKitURISchemeRequest* request, gpointer) { answer_echo(request, read_echo_body(request)); }

}  // namespace bridge_bench
