#include "modules/menu_icon.hpp"

#include <cstdint>

namespace zarvo::menu {

std::expected<ImageRecordPtr, std::string> menu_icon_image(const MenuIconArgument& icon,
                                                           const PageResourceTable& table) {
  const auto* image_argument = std::get_if<ImageArgument>(&icon.form);
  if (!image_argument) return nullptr;
  auto image = image_argument->to_image(table);
  if (!image) return std::unexpected(image.error());
  const ImageRecord& record = **image;
  const std::uint64_t length = record.rgba.size();
  if (length % 4 != 0)
    return std::unexpected("invalid icon: The length of the `rgba` argument (" + std::to_string(length) +
                           ") isn't divisible by 4, making it impossible to interpret as 32bpp RGBA pixels.");
  const std::uint64_t pixels = length / 4;
  const std::uint64_t expected = std::uint64_t{record.width} * record.height;
  if (pixels != expected)
    return std::unexpected("invalid icon: The specified dimensions (" + std::to_string(record.width) + "x" +
                           std::to_string(record.height) +
                           ") don't match the number of pixels supplied by the `rgba` argument (" +
                           std::to_string(pixels) + "). For those dimensions, the expected pixel count is " +
                           std::to_string(expected) + ".");
  if (record.width == 0 || record.height == 0) return nullptr;
  return *image;
}

}  // namespace zarvo::menu
