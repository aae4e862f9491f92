// Raw bytes, as bodies and files carry them.
#pragma once

#include <cstdint>
#include <vector>

namespace zarvo {

using Bytes = std::vector<std::uint8_t>;

}  // namespace zarvo
