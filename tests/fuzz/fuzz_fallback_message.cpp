// The script-message carrier: the input is one message posted to "ipc".
#include "bridge/fallback_message.hpp"
#include "fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto message = zarvo::read_fallback_message(fuzz::as_text(data, size), "https://app.example/");
  if (message) {
    (void)zarvo::plan_fallback_delivery(message->call, message->custom_protocol_ipc_blocked,
                                        zarvo::BridgeReply::error_text(message->call.key));
  } else {
    (void)zarvo::fallback_error_script(message.error());
  }
  return 0;
}
