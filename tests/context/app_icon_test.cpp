// The default window icon and the icon files: the built-in pixels are the
// image of icons/32x32.png, and the drawing holds its fixed points.
#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include "context/app_icon_rgba.hpp"

namespace {

using ferrowind::app_icon_rgba;

struct Pixel {
  std::uint8_t r, g, b, a;
  bool operator==(const Pixel&) const = default;
};

Pixel at(int row, int col) {
  const auto* p = &app_icon_rgba[std::size_t(row * 32 + col) * 4];
  return {p[0], p[1], p[2], p[3]};
}

std::vector<std::uint8_t> read_file(const std::string& relative) {
  std::ifstream in(std::string(FERROWIND_SOURCE_DIR) + "/" + relative, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::uint32_t be32(const std::vector<std::uint8_t>& d, std::size_t at) {
  return std::uint32_t(d[at]) << 24 | std::uint32_t(d[at + 1]) << 16 |
         std::uint32_t(d[at + 2]) << 8 | d[at + 3];
}

struct PixbufUnref {
  void operator()(GdkPixbuf* p) const { g_object_unref(p); }
};

TEST(AppIconTest, Size) { EXPECT_EQ(app_icon_rgba.size(), 4096u); }

TEST(AppIconTest, FixedPoints) {
  EXPECT_EQ(at(16, 4), (Pixel{0xCB, 0xD5, 0xE1, 0xFF}));
  EXPECT_EQ(at(16, 27), (Pixel{0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(at(16, 0), (Pixel{0x12, 0x12, 0x12, 0xFF}));  // tile edge, mid-height
  EXPECT_EQ(at(2, 16), (Pixel{0x12, 0x12, 0x12, 0xFF}));  // above the emblem
}

// In each corner: three transparent pixels on the edge row, two on the next,
// one on the third, and none further in.
TEST(AppIconTest, CurvedTransparentCorners) {
  struct Corner { int row, col, drow, dcol; };
  for (Corner c : {Corner{0, 0, 1, 1}, Corner{0, 31, 1, -1}, Corner{31, 0, -1, 1},
                   Corner{31, 31, -1, -1}}) {
    for (int i = 0; i < 4; ++i) {
      int transparent = 0;
      for (int j = 0; j < 8; ++j) {
        if (at(c.row + i * c.drow, c.col + j * c.dcol).a == 0) ++transparent;
      }
      EXPECT_EQ(transparent, 3 - i < 0 ? 0 : 3 - i) << "corner " << c.row << "," << c.col;
    }
    // Along the curve the tile fades: some pixel is neither clear nor opaque.
    auto curve = at(c.row, c.col + 3 * c.dcol);
    EXPECT_GT(curve.a, 0);
    EXPECT_LT(curve.a, 255);
  }
  int transparent = 0;
  for (std::size_t i = 3; i < app_icon_rgba.size(); i += 4) transparent += app_icon_rgba[i] == 0;
  EXPECT_EQ(transparent, 24);
}

TEST(AppIconTest, EmblemHalvesAndSeam) {
  int left = 0, right = 0;
  for (int row = 0; row < 32; ++row) {
    for (int col = 0; col < 32; ++col) {
      Pixel p = at(row, col);
      if (p == Pixel{0xCB, 0xD5, 0xE1, 0xFF}) {
        ++left;
        EXPECT_TRUE(row >= 5 && row <= 26 && col >= 4 && col <= 14) << row << "," << col;
      }
      if (p == Pixel{0xFF, 0xFF, 0xFF, 0xFF}) {
        ++right;
        EXPECT_TRUE(row >= 5 && row <= 26 && col >= 17 && col <= 27) << row << "," << col;
      }
    }
  }
  EXPECT_EQ(left, 122);
  EXPECT_EQ(right, 122);
  // The seam is dark, lighter than the tile on the emblem's rows.
  for (int row = 5; row <= 22; ++row) {
    for (int col : {15, 16}) {
      Pixel p = at(row, col);
      EXPECT_GT(p.r, 0x12) << row << "," << col;
      EXPECT_LT(p.r, 0x80) << row << "," << col;
    }
  }
  // One point per half at the top.
  EXPECT_EQ(at(5, 14), (Pixel{0xCB, 0xD5, 0xE1, 0xFF}));
  EXPECT_EQ(at(5, 17), (Pixel{0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_NE(at(5, 13), (Pixel{0xCB, 0xD5, 0xE1, 0xFF}));
}

TEST(AppIconTest, BuiltInPixelsAreThePngImage) {
  GError* error = nullptr;
  std::unique_ptr<GdkPixbuf, PixbufUnref> image(gdk_pixbuf_new_from_file(
      (std::string(FERROWIND_SOURCE_DIR) + "/icons/32x32.png").c_str(), &error));
  ASSERT_TRUE(image) << (error ? error->message : "");
  ASSERT_EQ(gdk_pixbuf_get_width(image.get()), 32);
  ASSERT_EQ(gdk_pixbuf_get_height(image.get()), 32);
  ASSERT_TRUE(gdk_pixbuf_get_has_alpha(image.get()));
  ASSERT_EQ(gdk_pixbuf_get_n_channels(image.get()), 4);
  const guchar* pixels = gdk_pixbuf_get_pixels(image.get());
  int stride = gdk_pixbuf_get_rowstride(image.get());
  for (int row = 0; row < 32; ++row) {
    for (int i = 0; i < 128; ++i) {
      ASSERT_EQ(pixels[row * stride + i], app_icon_rgba[std::size_t(row * 128 + i)])
          << "row " << row << " byte " << i;
    }
  }
}

TEST(AppIconTest, IconFiles) {
  struct Png { const char* path; int side; };
  for (Png png : {Png{"icons/128x128.png", 128}, Png{"icons/128x128@2x.png", 256}}) {
    GError* error = nullptr;
    std::unique_ptr<GdkPixbuf, PixbufUnref> image(gdk_pixbuf_new_from_file(
        (std::string(FERROWIND_SOURCE_DIR) + "/" + png.path).c_str(), &error));
    ASSERT_TRUE(image) << png.path;
    EXPECT_EQ(gdk_pixbuf_get_width(image.get()), png.side);
    EXPECT_EQ(gdk_pixbuf_get_height(image.get()), png.side);
    // Transparent corner, opaque tile in the middle of the left edge.
    const guchar* p = gdk_pixbuf_get_pixels(image.get());
    int stride = gdk_pixbuf_get_rowstride(image.get());
    EXPECT_EQ(p[3], 0) << png.path;
    EXPECT_EQ(p[(png.side / 2) * stride + 3], 255) << png.path;
  }

  auto icns = read_file("icons/icon.icns");
  ASSERT_GE(icns.size(), 16u);
  EXPECT_EQ(std::string(icns.begin(), icns.begin() + 4), "icns");
  EXPECT_EQ(be32(icns, 4), icns.size());
  std::vector<std::string> kinds;
  for (std::size_t at = 8; at + 8 <= icns.size(); at += be32(icns, at + 4)) {
    kinds.emplace_back(icns.begin() + long(at), icns.begin() + long(at) + 4);
    ASSERT_GE(be32(icns, at + 4), 8u);
  }
  EXPECT_EQ(kinds, (std::vector<std::string>{"icp5", "ic07", "ic08"}));

  auto ico = read_file("icons/icon.ico");
  ASSERT_GE(ico.size(), 6u);
  EXPECT_EQ(ico[0] | ico[1] << 8, 0);
  EXPECT_EQ(ico[2] | ico[3] << 8, 1);
  EXPECT_EQ(ico[4] | ico[5] << 8, 3);
  EXPECT_EQ(ico[6], 32);  // first entry 32 x 32
}

}  // namespace
