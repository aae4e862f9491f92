// One page call as the shell receives it, from either carrier.
#pragma once

#include <cstdint>
#include <string>

#include "shell/core/module_call.hpp"

namespace zarvo {

struct BridgeCall {
  std::string key;  // the CommandKey as sent
  std::uint32_t callback_id = 0;
  std::uint32_t error_id = 0;
  std::string page_url;  // scheme: the "Origin" header; fallback: the view's committed URL
  std::uint64_t document = 0;  // the calling view's document when the call arrived
  BridgeBody body;
  HeaderList headers;
  std::string presented_key;
};

}  // namespace zarvo
