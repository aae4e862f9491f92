// The "ipc" scheme carrier.  Input: the method, the URI, header lines
// "Name: value" up to an empty line, then the body.
#include <string>

#include "bridge/scheme_request.hpp"
#include "fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view rest = fuzz::as_text(data, size);
  zarvo::SchemeRequest request;
  request.method = fuzz::take_line(rest);
  request.uri = fuzz::take_line(rest);
  for (std::string_view line = fuzz::take_line(rest); !line.empty(); line = fuzz::take_line(rest)) {
    const auto colon = line.find(':');
    std::string_view value = colon == std::string_view::npos ? std::string_view{} : line.substr(colon + 1);
    if (value.starts_with(' ')) value.remove_prefix(1);
    request.headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
  }
  request.body.assign(rest.begin(), rest.end());
  auto reading = zarvo::read_scheme_request(std::move(request), true);
  if (auto* call = std::get_if<zarvo::BridgeCall>(&reading))
    (void)zarvo::scheme_reply_answer(zarvo::BridgeReply::error_text(call->key));
  return 0;
}
