#include "shell/core/image_argument.hpp"

namespace zarvo {

namespace {

template <class T>
std::optional<T> fits(const nlohmann::json& value) {
  auto read = ArgReader<T>::read(value);
  if (!read) return std::nullopt;
  return std::move(*read);
}

// An object with the three keys, each of its type; other keys are ignored.
std::optional<ImageArgument::RawPixels> raw_pixels(const nlohmann::json& value) {
  if (!value.is_object()) return std::nullopt;
  auto rgba = value.find("rgba");
  auto width = value.find("width");
  auto height = value.find("height");
  if (rgba == value.end() || width == value.end() || height == value.end()) return std::nullopt;
  auto bytes = fits<std::vector<std::uint8_t>>(*rgba);
  auto w = fits<std::uint32_t>(*width);
  auto h = fits<std::uint32_t>(*height);
  if (!bytes || !w || !h) return std::nullopt;
  return ImageArgument::RawPixels{std::move(*bytes), *w, *h};
}

}  // namespace

std::expected<ImageArgument, std::string> ImageArgument::from_json(const nlohmann::json& value) {
  if (value.is_string()) return ImageArgument{FilePath{value.get<std::string>()}};
  if (value.is_array()) {
    if (auto bytes = fits<std::vector<std::uint8_t>>(value)) return ImageArgument{EncodedBytes{std::move(*bytes)}};
  }
  if (value.is_number()) {
    if (auto id = fits<ResourceId>(value)) return ImageArgument{*id};
  }
  if (auto raw = raw_pixels(value)) return ImageArgument{std::move(*raw)};
  return std::unexpected(std::string(image_argument_mismatch_reason));
}

std::expected<ImageRecordPtr, std::string> ImageArgument::to_image(const PageResourceTable& table) const {
  struct Visit {
    const PageResourceTable& table;
    std::expected<ImageRecordPtr, std::string> operator()(const FilePath&) const {
      return std::unexpected(std::string("expected RGBA image data, found a file path"));
    }
    std::expected<ImageRecordPtr, std::string> operator()(const EncodedBytes&) const {
      return std::unexpected(std::string("expected RGBA image data, found raw bytes"));
    }
    std::expected<ImageRecordPtr, std::string> operator()(ResourceId id) const {
      if (auto image = table.find_as<const ImageRecord>(id)) return image;
      return std::unexpected(invalid_resource_id_text(id));
    }
    std::expected<ImageRecordPtr, std::string> operator()(const RawPixels& raw) const {
      return std::make_shared<const ImageRecord>(raw.rgba, raw.width, raw.height);
    }
  };
  return std::visit(Visit{table}, form);
}

}  // namespace zarvo
