// The update requests: one GET over HTTP/1.1 with libcurl, certificates and
// host names always verified against SSL_CERT_FILE / SSL_CERT_DIR, the proxy
// chosen by choose_proxy for every hop, at most 10 redirects, http and https
// only (also after a redirect), no timeout.  A new client for every request.
#pragma once

#include <climits>
#include <expected>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "shell/base/bytes.hpp"
#include "shell/base/header_list.hpp"
#include "updater/growing_buffer.hpp"
#include "updater/package_limit.hpp"
#include "updater/proxy_choice.hpp"
#include "updater/transfer_stop.hpp"
#include "updater/update_error.hpp"

namespace zarvo {

inline constexpr std::string_view updater_user_agent = "zarvo-plugin-updater/2.10.1";
inline constexpr int updater_max_redirects = 10;
// libcurl cannot switch its connect limit off (0 means its 300 s default) and
// refuses more seconds than this, keeping the default; this is over 24 days.
inline constexpr long updater_connect_limit_seconds = INT_MAX / 1000;

struct HttpRequest {
  std::string url;
  HeaderList headers;
  std::size_t max_body = updater_max_package_bytes;
  // Once a stop is asked for, a transfer under way ends with an error at
  // once, and none starts.
  std::shared_ptr<TransferStop> abort;
  EnvLookup env = process_env;
};

struct HttpResponse {
  long status = 0;
  // Only a success status (200 to 299) keeps its body.
  GrowingBuffer body;
};

// Why a request gave no response to act on.  The check goes on with its next
// endpoint only when there was no response at all.
struct HttpFailure {
  enum class Kind {
    no_response,      // name resolution, connection, TLS, a redirect, a stop
    client_not_made,  // nothing was sent
    body_unreadable,  // a success head, then a body that could not be read
  };
  UpdateError error;
  Kind kind = Kind::no_response;
};

// Only a success status waits for its body: any other ends the exchange
// once its head has arrived.
std::expected<HttpResponse, HttpFailure> http_get(const HttpRequest& request);

// The standard reason phrase, or "<unknown status code>".
std::string_view reason_phrase(long status);

// Adds ("Accept", value) unless the list has an Accept header already.
HeaderList with_accept(HeaderList headers, std::string_view value);

}  // namespace zarvo
