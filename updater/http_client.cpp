#include "updater/http_client.hpp"

#include <algorithm>
#include <array>
#include <climits>
#include <memory>
#include <utility>

#include <curl/curl.h>

#include "shell/base/ascii_case.hpp"
#include "shell/base/glib_ptr.hpp"
#include "updater/url_text.hpp"

namespace zarvo {
namespace {

struct StatusPhrase {
  long status;
  std::string_view phrase;
};

// Searched from the top by reason_phrase. A code that is not listed, such as 306, gets the
// fallback text there.
constexpr StatusPhrase status_phrases[] = {
    {100, "Continue"}, {101, "Switching Protocols"}, {102, "Processing"}, {103, "Early Hints"},
    {200, "OK"}, {201, "Created"}, {202, "Accepted"}, {203, "Non Authoritative Information"},
    {204, "No Content"}, {205, "Reset Content"}, {206, "Partial Content"}, {207, "Multi-Status"},
    {208, "Already Reported"}, {226, "IM Used"},
    {300, "Multiple Choices"}, {301, "Moved Permanently"}, {302, "Found"}, {303, "See Other"},
    {304, "Not Modified"}, {305, "Use Proxy"}, {307, "Temporary Redirect"}, {308, "Permanent Redirect"},
    {400, "Bad Request"}, {401, "Unauthorized"}, {402, "Payment Required"}, {403, "Forbidden"},
    {404, "Not Found"}, {405, "Method Not Allowed"}, {406, "Not Acceptable"},
    {407, "Proxy Authentication Required"}, {408, "Request Timeout"}, {409, "Conflict"}, {410, "Gone"},
    {411, "Length Required"}, {412, "Precondition Failed"}, {413, "Payload Too Large"}, {414, "URI Too Long"},
    {415, "Unsupported Media Type"}, {416, "Range Not Satisfiable"}, {417, "Expectation Failed"},
    {418, "I'm a teapot"}, {421, "Misdirected Request"}, {422, "Unprocessable Entity"}, {423, "Locked"},
    {424, "Failed Dependency"}, {426, "Upgrade Required"}, {428, "Precondition Required"},
    {429, "Too Many Requests"}, {431, "Request Header Fields Too Large"},
    {451, "Unavailable For Legal Reasons"},
    {500, "Internal Server Error"}, {501, "Not Implemented"}, {502, "Bad Gateway"},
    {503, "Service Unavailable"}, {504, "Gateway Timeout"}, {505, "HTTP Version Not Supported"},
    {506, "Variant Also Negotiates"}, {507, "Insufficient Storage"}, {508, "Loop Detected"},
    {510, "Not Extended"}, {511, "Network Authentication Required"},
};

using EasyPtr = std::unique_ptr<CURL, CFree<curl_easy_cleanup>>;
using MultiPtr = std::unique_ptr<CURLM, CFree<curl_multi_cleanup>>;
using SlistPtr = std::unique_ptr<curl_slist, CFree<curl_slist_free_all>>;

void global_init() {
  // Initialising a local static runs exactly once, even when several threads make their first
  // request together.
  static const bool done = [] {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    return true;
  }();
  (void)done;
}

// State the libcurl callbacks see; they never throw.
struct Transfer {
  CURL* easy = nullptr;
  HttpResponse* response = nullptr;
  std::size_t max_body = 0;
  const TransferStop* abort = nullptr;
  bool too_large = false;
  bool out_of_memory = false;
  bool aborted = false;
  bool body_skipped = false;
};

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) noexcept {
  auto* t = static_cast<Transfer*>(user);
  const std::size_t length = size * count;
  long status = 0;
  curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
  if (status < 200 || status > 299) {
    // Nothing in it is used; a server that keeps sending must not hold the
    // request.
    t->body_skipped = true;
    return 0;
  }
  if (t->response->body.size() + length > t->max_body) {
    t->too_large = true;
    return 0;
  }
  if (!t->response->body.append(data, length)) {
    t->out_of_memory = true;
    return 0;
  }
  return length;
}

// A nonzero result makes libcurl abort. This catches a stop while curl_multi_perform is busy;
// run_transfer looks for one between its waits.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) noexcept {
  auto* t = static_cast<Transfer*>(user);
  if (t->abort && t->abort->requested()) {
    t->aborted = true;
    return 1;
  }
  return 0;
}


std::unexpected<HttpFailure> failed(UpdateError error, HttpFailure::Kind kind = HttpFailure::Kind::no_response) {
  return std::unexpected(HttpFailure{std::move(error), kind});
}

std::unexpected<HttpFailure> client_not_made() {
  return failed(UpdateError{"error building the HTTP client"}, HttpFailure::Kind::client_not_made);
}

UpdateError request_error(const std::string& url, std::string_view what) {
  return UpdateError{"error sending request for url (" + url + "): " + std::string(what)};
}

// Runs the easy handle to its end through the multi handle, so that a stop
// wakes the wait at once instead of at libcurl's next progress call.
CURLcode run_transfer(CURLM* multi, CURL* easy, Transfer& transfer) {
  if (curl_multi_add_handle(multi, easy) != CURLM_OK) return CURLE_FAILED_INIT;
  // Stays in force when the loop breaks off on a multi error before the transfer has reported its
  // own result.
  CURLcode result = CURLE_FAILED_INIT;
  for (bool done = false; !done;) {
    int running = 0;
    if (curl_multi_perform(multi, &running) != CURLM_OK) break;
    int queued = 0;
    // The result is copied out at once, since a message does not outlive the removal of its
    // handle.
    while (CURLMsg* message = curl_multi_info_read(multi, &queued))
      if (message->msg == CURLMSG_DONE && message->easy_handle == easy) {
        result = message->data.result;
        done = true;
      }
    if (done || running == 0) break;
    // Tested before the wait, so a stop that has already been requested does not first sit through
    // a poll.
    if (transfer.abort && transfer.abort->requested()) {
      transfer.aborted = true;
      result = CURLE_ABORTED_BY_CALLBACK;
      break;
    }
    // The stop's descriptor is polled along with libcurl's own sockets. Without one the wait still
    // ends after at most 1000 ms, and the stop is tested again on the next round.
    curl_waitfd wake{transfer.abort ? transfer.abort->wake_fd() : -1, CURL_WAIT_POLLIN, 0};
    const bool watch = wake.fd >= 0;
    if (curl_multi_poll(multi, watch ? &wake : nullptr, watch ? 1 : 0, 1000, nullptr) != CURLM_OK) break;
  }
  // Done on every way out of the loop, so that the next hop can add the same easy handle again.
  curl_multi_remove_handle(multi, easy);
  return result;
}

// One hop: no redirect is followed here.
std::expected<void, HttpFailure> perform_hop(CURLM* multi, CURL* easy, const std::string& url, const std::string& scheme,
                                             const HttpRequest& request, curl_slist* headers, Transfer& transfer) {
  curl_easy_reset(easy);
  char errors[CURL_ERROR_SIZE] = {};
  const ProxyChoice proxy = choose_proxy(scheme, request.env);
  const auto ca_file = request.env("SSL_CERT_FILE");
  const auto ca_dir = request.env("SSL_CERT_DIR");
  const std::string agent(updater_user_agent);

  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errors);
  curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(easy, CURLOPT_USERAGENT, agent.c_str());
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(easy, CURLOPT_PROXY_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_PROXY_SSL_VERIFYHOST, 2L);
  if (ca_file && !ca_file->empty()) {
    curl_easy_setopt(easy, CURLOPT_CAINFO, ca_file->c_str());
    curl_easy_setopt(easy, CURLOPT_PROXY_CAINFO, ca_file->c_str());
  }
  if (ca_dir && !ca_dir->empty()) {
    curl_easy_setopt(easy, CURLOPT_CAPATH, ca_dir->c_str());
    curl_easy_setopt(easy, CURLOPT_PROXY_CAPATH, ca_dir->c_str());
  }
  // Set on every transfer so that libcurl never consults the environment.
  curl_easy_setopt(easy, CURLOPT_PROXY, proxy.proxy.c_str());
  curl_easy_setopt(easy, CURLOPT_NOPROXY, proxy.no_proxy.c_str());
  // No timeout: libcurl's default connect limit is lifted as well.
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, updater_connect_limit_seconds);
  curl_easy_setopt(easy, CURLOPT_TIMEOUT, 0L);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &transfer);

  CURLcode rc = run_transfer(multi, easy, transfer);
  if (rc == CURLE_OK || (rc == CURLE_WRITE_ERROR && transfer.body_skipped)) return {};
  auto failure = [&](std::string_view what) {
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    const bool head_ok = status >= 200 && status <= 299;
    return failed(request_error(url, what), head_ok ? HttpFailure::Kind::body_unreadable : HttpFailure::Kind::no_response);
  };
  // A stop is the end of the run, not an answer of the server's.
  if (transfer.aborted) return failed(request_error(url, "the transfer was stopped at the end of the run"));
  if (transfer.too_large)
    return failure("the response body is larger than the limit of " + std::to_string(transfer.max_body) + " bytes");
  if (transfer.out_of_memory) return failure("out of memory for the response body");
  return failure(errors[0] ? std::string_view(errors) : curl_easy_strerror(rc));
}

}  // namespace

std::string_view reason_phrase(long status) {
  for (const auto& entry : status_phrases)
    if (entry.status == status) return entry.phrase;
  return "<unknown status code>";
}

HeaderList with_accept(HeaderList headers, std::string_view value) {
  bool has = std::any_of(headers.begin(), headers.end(), [](const auto& h) { return ascii_iequals(h.first, "accept"); });
  if (!has) headers.emplace_back("Accept", std::string(value));
  return headers;
}

std::expected<HttpResponse, HttpFailure> http_get(const HttpRequest& request) {
  global_init();
  // Declared first, so held until every libcurl handle below is gone.
  const auto inside = request.abort ? request.abort->enter() : std::optional<TransferStop::Scope>();
  if (request.abort && !inside) return failed(request_error(request.url, "the transfer was stopped at the end of the run"));
  // The multi handle keeps the connections, reused across redirects.
  MultiPtr multi(curl_multi_init());
  EasyPtr easy(curl_easy_init());
  if (!multi || !easy) return client_not_made();

  SlistPtr headers;
  for (const auto& [name, value] : request.headers) {
    std::string line = name + ": " + value;
    curl_slist* grown = curl_slist_append(headers.get(), line.c_str());
    if (!grown) return client_not_made();
    (void)headers.release();
    headers.reset(grown);
  }

  std::string url = request.url;
  for (int redirects = 0;; ++redirects) {
    // Only http and https, for the first request and after every redirect.
    const std::string scheme = ascii_lower(url.substr(0, url.find(':')));
    if (scheme != "http" && scheme != "https") return failed(request_error(url, "URL scheme is not allowed"));
    auto parsed = parse_absolute_url(url);
    if (!parsed) return failed(request_error(url, parsed.error().message));

    HttpResponse response;
    Transfer transfer{easy.get(), &response, request.max_body, request.abort.get()};
    if (auto hop = perform_hop(multi.get(), easy.get(), parsed->text, parsed->scheme, request, headers.get(), transfer); !hop)
      return std::unexpected(hop.error());
    curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &response.status);

    char* location = nullptr;
    const bool redirect = response.status >= 300 && response.status < 400 &&
                          curl_easy_getinfo(easy.get(), CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location;
    if (!redirect) return response;
    if (redirects >= updater_max_redirects)
      return failed(UpdateError{"error following redirect for url (" + parsed->text + "): too many redirects"});
    url = location;
  }
}

}  // namespace zarvo
