// Logical (GTK application) pixels to physical pixels: the value times the
// scale factor, kept within the range of its field.
#pragma once

#include <cstdint>

namespace zarvo {

struct PhysicalSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const PhysicalSize&) const = default;
};

struct PhysicalPosition {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const PhysicalPosition&) const = default;
};

// Negative sizes count as 0; both saturate instead of wrapping.
PhysicalSize physical_size(int logical_width, int logical_height, int scale_factor);
PhysicalPosition physical_position(int logical_x, int logical_y, int scale_factor);

}  // namespace zarvo
