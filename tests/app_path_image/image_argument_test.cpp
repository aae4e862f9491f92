// The image forms a command accepts, in their order, and what each becomes.
#include "shell/core/image_argument.hpp"

#include <gtest/gtest.h>

namespace zarvo {
namespace {

using nlohmann::json;

// Checks which image form a JSON value is read as, and what that form gives when to_image is
// called with a resource table. A resource id yields the stored record itself and raw pixels yield
// a new record, while a path or encoded bytes are accepted as arguments but fail at to_image.
enum class Form { path, bytes, rid, raw, none };

// The cast relies on Form listing its values in the order of the argument's alternatives: index 0
// reads as path and 3 as raw. A failed read has no form to index, so it is answered first.
Form form_of(const std::expected<ImageArgument, std::string>& read) {
  if (!read) return Form::none;
  return static_cast<Form>(read->form.index());
}

// 4294967295 is the largest 32-bit id, and one more fits no form. An empty array still counts as
// bytes, but a single element above 255 rules the whole array out.
TEST(ImageArgument, TheFirstFormThatFits) {
  const struct {
    const char* value;
    Form form;
  } cases[] = {
      {R"("/icons/a.png")", Form::path},
      {R"("")", Form::path},
      {R"([137, 80, 78, 71])", Form::bytes},
      {R"([])", Form::bytes},
      {R"(42)", Form::rid},
      {R"(4294967295)", Form::rid},
      {R"({"rgba": [1, 2, 3, 4], "width": 1, "height": 1})", Form::raw},
      {R"({"rgba": [], "width": 0, "height": 0, "extra": true})", Form::raw},
      {R"([256])", Form::none},
      {R"([1, "x"])", Form::none},
      {R"(-1)", Form::none},
      {R"(4294967296)", Form::none},
      {R"(1.5)", Form::none},
      {R"(null)", Form::none},
      {R"(true)", Form::none},
      {R"({"rgba": [1], "width": 1})", Form::none},
      {R"({"rgba": [300], "width": 1, "height": 1})", Form::none},
      {R"({"rgba": [1], "width": -1, "height": 1})", Form::none},
  };
  for (const auto& c : cases) {
    auto read = ImageArgument::from_json(json::parse(c.value));
    EXPECT_EQ(form_of(read), c.form) << c.value;
    if (!read) {
      EXPECT_EQ(read.error(), image_argument_mismatch_reason) << c.value;
    }
  }
}

TEST(ImageArgument, AsAnArgumentTheMismatchIsTheBridgesArgumentError) {
  ModuleCall call{nullptr, "set_icon", json{{"icon", true}}, {}, std::nullopt, nullptr};
  auto read = arg<ImageArgument>(call, "icon");
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(), std::string("invalid args `icon` for command `set_icon`: ") + image_argument_mismatch_reason);
}

TEST(ImageArgument, BecomesAnImageFromTheTableOrFromRawPixels) {
  PageResourceTable table;
  auto stored = std::make_shared<ImageRecord>(std::vector<std::uint8_t>{9, 9, 9, 9}, 1, 1);
  auto rid = table.add(stored);
  struct Other final : PageResource {};
  auto other = table.add(std::make_shared<Other>());
  // Ids are drawn, so the two may happen to be neighbours. With rid 7 and other 8, missing becomes
  // 9; otherwise it is simply rid + 1.
  ResourceId missing = rid + 1 == other ? rid + 2 : rid + 1;

  auto image = [&](const json& value) { return ImageArgument::from_json(value).value().to_image(table); };

  auto by_id = image(rid);
  ASSERT_TRUE(by_id);
  // Compares the pointers, so the table must hand out the same record and not an equal copy.
  EXPECT_EQ(*by_id, stored);

  auto raw = image(json::parse(R"({"rgba": [1, 2, 3], "width": 2, "height": 5})"));
  ASSERT_TRUE(raw);
  // Stored as given, however few the bytes.
  EXPECT_EQ((*raw)->rgba, (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ((*raw)->width, 2u);
  EXPECT_EQ((*raw)->height, 5u);

  const struct {
    json value;
    std::string error;
  } failures[] = {
      {missing, "The resource id " + std::to_string(missing) + " is invalid."},
      {other, "The resource id " + std::to_string(other) + " is invalid."},  // not an image
      {"/icons/a.png", "expected RGBA image data, found a file path"},
      {json::array({137, 80}), "expected RGBA image data, found raw bytes"},
  };
  for (const auto& f : failures) {
    auto got = image(f.value);
    ASSERT_FALSE(got) << f.value;
    EXPECT_EQ(got.error(), f.error);
  }
}

}  // namespace
}  // namespace zarvo
