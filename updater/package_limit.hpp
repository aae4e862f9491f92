// The largest update package the updater holds in memory, and the largest
// file it unpacks from one.
#pragma once

#include <cstddef>

namespace zarvo {

inline constexpr std::size_t updater_max_package_bytes = ZARVO_UPDATER_MAX_PACKAGE_BYTES;

}  // namespace zarvo
