// An image that a page made, as a page resource: 8-bit RGBA pixels, rows
// from the top.  Stored as given: nothing checks that the byte count is four
// times width times height.
#pragma once

#include <cstdint>
#include <vector>

#include "shell/core/page_resource_table.hpp"

namespace zarvo {

struct ImageRecord final : PageResource {
  ImageRecord(std::vector<std::uint8_t> rgba_bytes, std::uint32_t w, std::uint32_t h)
      : rgba(std::move(rgba_bytes)), width(w), height(h) {}

  std::vector<std::uint8_t> rgba;
  std::uint32_t width;
  std::uint32_t height;
};

using ImageRecordPtr = std::shared_ptr<const ImageRecord>;

}  // namespace zarvo
