#include "shell/core/physical_pixels.hpp"

#include <algorithm>
#include <limits>

namespace zarvo {

namespace {

std::uint32_t scaled_size(int logical, int scale) {
  if (logical <= 0 || scale <= 0) return 0;
  const auto product = static_cast<std::int64_t>(logical) * scale;
  return static_cast<std::uint32_t>(std::min<std::int64_t>(product, std::numeric_limits<std::uint32_t>::max()));
}

std::int32_t scaled_coordinate(int logical, int scale) {
  const auto product = static_cast<std::int64_t>(logical) * std::max(scale, 1);
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(product, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

PhysicalSize physical_size(int logical_width, int logical_height, int scale_factor) {
  return {scaled_size(logical_width, scale_factor), scaled_size(logical_height, scale_factor)};
}

PhysicalPosition physical_position(int logical_x, int logical_y, int scale_factor) {
  return {scaled_coordinate(logical_x, scale_factor), scaled_coordinate(logical_y, scale_factor)};
}

}  // namespace zarvo
