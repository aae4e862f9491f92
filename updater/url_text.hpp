// Absolute URLs as text: checked with libcurl's URL parser and written in one
// normal form (scheme and host in lower case, characters that may not stand
// in a path, query or fragment percent-encoded).  A text holding a control
// character is refused.
#pragma once

#include <string>
#include <string_view>

#include "updater/update_error.hpp"

namespace zarvo {

struct AbsoluteUrl {
  std::string text;    // the written form
  std::string scheme;  // lower case
  std::string host;
};

UpdateResult<AbsoluteUrl> parse_absolute_url(std::string_view text);

}  // namespace zarvo
