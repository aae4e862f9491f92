// The forms in which a command takes an image, tried in this order on the
// argument's JSON value: a text (a file path), an array of numbers 0 to 255
// (encoded image bytes), a number (a resource id), an object with "rgba",
// "width" and "height" (raw pixels).
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/core/call_args.hpp"
#include "shell/core/image_record.hpp"
#include "shell/core/page_resource_table.hpp"

namespace zarvo {

struct ImageArgument {
  struct FilePath {
    std::string path;
  };
  struct EncodedBytes {
    std::vector<std::uint8_t> bytes;
  };
  struct RawPixels {
    std::vector<std::uint8_t> rgba;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
  };
  std::variant<FilePath, EncodedBytes, ResourceId, RawPixels> form;

  // The first form that fits; the error is the argument reason for a value
  // that fits none.
  static std::expected<ImageArgument, std::string> from_json(const nlohmann::json& value);

  // The image: a resource id looked up in `table` (it must hold an image),
  // raw pixels as a new record.  This program decodes no image file format,
  // so a path or encoded bytes fail.
  std::expected<ImageRecordPtr, std::string> to_image(const PageResourceTable& table) const;
};

// The reason for a value of none of the forms.
inline constexpr const char* image_argument_mismatch_reason =
    "data did not match any of the image forms (a file path, image bytes, a resource id, or rgba, width and height)";

template <>
struct ArgReader<ImageArgument> {
  static std::expected<ImageArgument, std::string> read(const nlohmann::json& value) {
    return ImageArgument::from_json(value);
  }
};

}  // namespace zarvo
