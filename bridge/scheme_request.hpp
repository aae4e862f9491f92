// The "ipc" scheme carrier without the web engine: reading one request into
// a call or an immediate answer, and turning a reply into an HTTP answer.
#pragma once

#include <string>
#include <variant>

#include "bridge/bridge_call.hpp"
#include "shell/base/bytes.hpp"
#include "shell/base/header_list.hpp"
#include "shell/core/bridge_reply.hpp"

namespace zarvo {

struct SchemeRequest {
  std::string method;
  std::string uri;
  HeaderList headers;
  Bytes body;
};

struct SchemeAnswer {
  unsigned status = 200;
  HeaderList headers;  // "Content-Type" among them when there is a body type
  Bytes body;
};

// OPTIONS and other methods are answered at once, and so is a POST that cannot
// be read (status 500 with the reason as text); a readable POST gives the call.
// view_found: whether the request's web view is still registered.  Taken by
// value: a moved-in request hands its body on without a copy.
std::variant<SchemeAnswer, BridgeCall> read_scheme_request(SchemeRequest request, bool view_found);

// Status 200 with "Zarvo-Response", "Content-Type" and the body (moved from
// a moved-in reply).
SchemeAnswer scheme_reply_answer(BridgeReply reply);

// Status 500, a plain-text reason.
SchemeAnswer scheme_failure_answer(std::string_view reason);

}  // namespace zarvo
