// HTTP-style headers in the order they came, names as written.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace zarvo {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

}  // namespace zarvo
