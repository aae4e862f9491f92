#include "modules/image_module.hpp"

#include <cstdint>
#include <vector>

#include "shell/core/call_args.hpp"
#include "shell/core/command_module.hpp"
#include "shell/core/image_record.hpp"

namespace zarvo {

namespace {

constexpr const char* view_gone = "the calling webview is gone";

// Stored as given: a byte count that does not fit the size shows only where
// the image is used.
CommandResult new_image(const CommandCall& c) {
  auto args = read_args(c.call, Arg<std::vector<std::uint8_t>>{"rgba"}, Arg<std::uint32_t>{"width"},
                        Arg<std::uint32_t>{"height"});
  if (!args) return std::unexpected(args.error());
  auto& [rgba, width, height] = *args;
  if (!c.call.view) return std::unexpected(view_gone);
  return c.call.view->resources().add(std::make_shared<ImageRecord>(std::move(rgba), width, height));
}

// The image under "rid" in the calling view's table only.
std::expected<ImageRecordPtr, std::string> image_arg(const CommandCall& c) {
  auto rid = arg<ResourceId>(c.call, "rid");
  if (!rid) return std::unexpected(rid.error());
  if (!c.call.view) return std::unexpected(std::string(view_gone));
  if (auto image = c.call.view->resources().find_as<const ImageRecord>(*rid)) return image;
  return std::unexpected(invalid_resource_id_text(*rid));
}

CommandResult rgba(const CommandCall& c) {
  auto image = image_arg(c);
  if (!image) return std::unexpected(image.error());
  return nlohmann::ordered_json((*image)->rgba);
}

CommandResult size(const CommandCall& c) {
  auto image = image_arg(c);
  if (!image) return std::unexpected(image.error());
  return nlohmann::ordered_json{{"width", (*image)->width}, {"height", (*image)->height}};
}

// Answered at once: no argument is read, so no path is ever opened.
CommandResult from_bytes(const CommandCall&) { return std::unexpected(from_bytes_unsupported); }
CommandResult from_path(const CommandCall&) { return std::unexpected(from_path_unsupported); }

class ImageModule final : public CommandModule {
 public:
  ImageModule()
      : CommandModule("image", {
                                   {"new", RunsOn::main_thread, new_image},
                                   {"rgba", RunsOn::main_thread, rgba},
                                   {"size", RunsOn::main_thread, size},
                                   {"from_bytes", RunsOn::main_thread, from_bytes},
                                   {"from_path", RunsOn::main_thread, from_path},
                               }) {}
};

}  // namespace

std::shared_ptr<Module> make_image_module() { return std::make_shared<ImageModule>(); }

}  // namespace zarvo
