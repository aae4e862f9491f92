// The default window icon and the icon files: the built-in pixels are the
// image of icons/32x32.png, the drawing holds its colour counts and outline,
// and the larger images are the same drawing at a finer resolution.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include "context/app_icon_rgba.hpp"
#include "shell/base/glib_ptr.hpp"

namespace {

using ferrowind::app_icon_rgba;

struct Pixel {
  std::uint8_t r, g, b, a;
  bool operator==(const Pixel&) const = default;
  auto operator<=>(const Pixel&) const = default;
};

constexpr Pixel kClear{0, 0, 0, 0};
constexpr Pixel kTile{0x12, 0x12, 0x12, 0xFF};
constexpr Pixel kLeft{0xCB, 0xD5, 0xE1, 0xFF};
constexpr Pixel kRight{0xFF, 0xFF, 0xFF, 0xFF};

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


// A decoded PNG as tightly packed straight RGBA, or an empty one with the
// loader's message.
struct Image {
  int side = 0;
  std::vector<std::uint8_t> rgba;
  std::string error;

  Pixel pixel(int row, int col) const {
    const auto* p = &rgba[std::size_t(row * side + col) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
};

Image load_png(const std::string& relative) {
  GError* raw_error = nullptr;
  zarvo::GObjectPtr<GdkPixbuf> pixbuf(gdk_pixbuf_new_from_file(
      (std::string(FERROWIND_SOURCE_DIR) + "/" + relative).c_str(), &raw_error));
  zarvo::GErrorPtr error(raw_error);
  Image image;
  if (!pixbuf) {
    image.error = error ? error->message : "no image";
    return image;
  }
  const int width = gdk_pixbuf_get_width(pixbuf.get());
  if (width != gdk_pixbuf_get_height(pixbuf.get()) || !gdk_pixbuf_get_has_alpha(pixbuf.get()) ||
      gdk_pixbuf_get_n_channels(pixbuf.get()) != 4 ||
      gdk_pixbuf_get_bits_per_sample(pixbuf.get()) != 8) {
    image.error = "not a square 8-bit RGBA image";
    return image;
  }
  image.side = width;
  const guchar* pixels = gdk_pixbuf_get_pixels(pixbuf.get());
  const int stride = gdk_pixbuf_get_rowstride(pixbuf.get());
  for (int row = 0; row < width; ++row) {
    image.rgba.insert(image.rgba.end(), pixels + row * stride, pixels + row * stride + width * 4);
  }
  return image;
}

bool between(std::uint8_t value, std::uint8_t a, std::uint8_t b) {
  return value >= std::min(a, b) && value <= std::max(a, b);
}

// The pixel lies on the straight line from the tile's colour to `half`,
// strictly between them, within rounding.
bool shade_between(Pixel p, Pixel half) {
  if (p.a != 0xFF || p == kTile || p == half) return false;
  const double t = double(p.r - kTile.r) / double(half.r - kTile.r);
  for (auto [value, from, to] : {std::tuple{p.r, kTile.r, half.r}, std::tuple{p.g, kTile.g, half.g},
                                 std::tuple{p.b, kTile.b, half.b}}) {
    if (!between(value, from, to)) return false;
    if (std::abs(double(value) - (from + t * (to - from))) > 1.5) return false;
  }
  return true;
}

TEST(AppIconTest, Size) { EXPECT_EQ(app_icon_rgba.size(), 4096u); }

TEST(AppIconTest, FixedPoints) {
  EXPECT_EQ(at(16, 4), kLeft);
  EXPECT_EQ(at(16, 27), kRight);
  for (auto [row, col] : {std::pair{0, 0}, {0, 31}, {31, 0}, {31, 31}}) {
    EXPECT_EQ(at(row, col), kClear) << row << "," << col;
  }
  EXPECT_EQ(at(16, 0), kTile);  // tile edge, mid-height
  EXPECT_EQ(at(2, 16), kTile);  // above the emblem
}

TEST(AppIconTest, ColourCounts) {
  std::map<Pixel, int> counts;
  int transparent = 0;
  for (int row = 0; row < 32; ++row) {
    for (int col = 0; col < 32; ++col) {
      ++counts[at(row, col)];
      transparent += at(row, col).a == 0;
    }
  }
  struct Expected { Pixel colour; int count; const char* what; };
  for (Expected e : {Expected{kTile, 578, "opaque tile"}, Expected{kLeft, 122, "left half"},
                     Expected{kRight, 122, "right half"}, Expected{kClear, 24, "transparent"}}) {
    EXPECT_EQ(counts[e.colour], e.count) << e.what;
  }
  EXPECT_EQ(transparent, 24);  // every transparent pixel is the one clear value
  EXPECT_EQ(counts.size(), 65u);
}

// In each corner: three transparent pixels on the edge row, two on the next,
// one on the third, and none further in; the curve is semi-transparent tile.
TEST(AppIconTest, CurvedCorners) {
  struct Corner { int row, col, drow, dcol; };
  for (Corner c : {Corner{0, 0, 1, 1}, Corner{0, 31, 1, -1}, Corner{31, 0, -1, 1},
                   Corner{31, 31, -1, -1}}) {
    for (int i = 0; i < 4; ++i) {
      int across = 0, down = 0;
      for (int j = 0; j < 8; ++j) {
        across += at(c.row + i * c.drow, c.col + j * c.dcol).a == 0;
        down += at(c.row + j * c.drow, c.col + i * c.dcol).a == 0;
      }
      EXPECT_EQ(across, i < 3 ? 3 - i : 0) << "corner " << c.row << "," << c.col << " row " << i;
      EXPECT_EQ(down, i < 3 ? 3 - i : 0) << "corner " << c.row << "," << c.col << " col " << i;
    }
    // The first pixel in from the clear ones on each edge is part-covered.
    for (Pixel p : {at(c.row, c.col + 3 * c.dcol), at(c.row + 3 * c.drow, c.col)}) {
      EXPECT_GT(p.a, 0);
      EXPECT_LT(p.a, 255);
    }
  }
  // All four corners are the same curve, symmetric about the diagonal.
  for (int i = 0; i < 11; ++i) {
    for (int j = 0; i + j < 11; ++j) {
      const Pixel p = at(i, j);
      EXPECT_EQ(at(i, 31 - j), p) << i << "," << j;
      EXPECT_EQ(at(31 - i, j), p) << i << "," << j;
      EXPECT_EQ(at(31 - i, 31 - j), p) << i << "," << j;
      EXPECT_EQ(at(j, i), p) << i << "," << j;
    }
  }
  int semi = 0;
  for (int row = 0; row < 32; ++row) {
    for (int col = 0; col < 32; ++col) {
      const Pixel p = at(row, col);
      if (p.a == 0 || p.a == 255) continue;
      ++semi;
      EXPECT_EQ((Pixel{p.r, p.g, p.b, 0xFF}), kTile) << row << "," << col;
      EXPECT_TRUE((row < 10 || row > 21) && (col < 10 || col > 21)) << row << "," << col;
    }
  }
  EXPECT_GT(semi, 4 * 6);  // each curve fades over more pixels than it clears
}

// The opaque pixels of each half, row by row: first and last column of the
// left half; the right half is its mirror image.
TEST(AppIconTest, EmblemOutline) {
  const std::map<int, std::pair<int, int>> left_rows = {
      {5, {14, 14}},  {6, {13, 14}},  {7, {12, 14}},                  // the top point
      {8, {11, 14}},  {9, {11, 14}},  {10, {11, 14}},                 // same width
      {11, {10, 14}}, {12, {9, 14}},  {13, {8, 14}},  {14, {7, 14}},  // widening
      {15, {6, 14}},  {16, {4, 14}},                                  // widest
      {17, {6, 14}},  {18, {6, 14}},  {19, {6, 14}},                  // two narrower
      {20, {7, 14}},  {21, {8, 14}},  {22, {10, 14}},                 // narrowing
      {23, {10, 14}}, {24, {11, 13}}, {25, {11, 12}}, {26, {12, 12}},  // the point below
  };
  for (int row = 0; row < 32; ++row) {
    std::vector<int> left, right, want;
    for (int col = 0; col < 32; ++col) {
      if (at(row, col) == kLeft) left.push_back(col);
      if (at(row, 31 - col) == kRight) right.push_back(col);
    }
    if (auto it = left_rows.find(row); it != left_rows.end()) {
      for (int col = it->second.first; col <= it->second.second; ++col) want.push_back(col);
    }
    EXPECT_EQ(left, want) << "row " << row;
    EXPECT_EQ(right, want) << "row " << row << " (mirrored)";
  }
  // The outline's shape, read off the widths.
  auto width = [&](int row) { return left_rows.at(row).second - left_rows.at(row).first + 1; };
  for (int row = 5; row <= 8; ++row) EXPECT_EQ(width(row), row - 4);
  EXPECT_EQ(width(9), width(8));
  EXPECT_EQ(width(10), width(8));
  for (int row = 11; row <= 16; ++row) EXPECT_GT(width(row), width(row - 1));
  for (int row = 17; row <= 19; ++row) EXPECT_EQ(width(row), width(16) - 2);
  for (int row = 20; row <= 22; ++row) EXPECT_LT(width(row), width(row - 1));
}

// Columns 15 and 16 on the emblem's rows are a dark seam: shades of the
// tile leaning towards each side's half, each under halfway.
TEST(AppIconTest, Seam) {
  for (int row = 5; row <= 22; ++row) {
    const Pixel left = at(row, 15), right = at(row, 16);
    EXPECT_TRUE(shade_between(left, kLeft)) << row;
    EXPECT_TRUE(shade_between(right, kRight)) << row;
    EXPECT_LT(left.r, (kTile.r + kLeft.r) / 2) << row;
    EXPECT_LT(right.r, (kTile.r + kRight.r) / 2) << row;
  }
  // Between the two points below, the seam gives way to the tile.
  for (int row = 25; row <= 28; ++row) {
    EXPECT_EQ(at(row, 15), kTile) << row;
    EXPECT_EQ(at(row, 16), kTile) << row;
  }
}

// Every pixel that is none of the above is an antialiased edge: a blend of
// the tile and a half (or of the seam) next to the emblem.
TEST(AppIconTest, AntialiasedEdges) {
  int edges = 0;
  for (int row = 0; row < 32; ++row) {
    for (int col = 0; col < 32; ++col) {
      const Pixel p = at(row, col);
      if (p.a != 0xFF || p == kTile || p == kLeft || p == kRight) continue;
      if (row >= 5 && row <= 22 && (col == 15 || col == 16)) continue;  // the seam
      ++edges;
      EXPECT_TRUE(row >= 4 && row <= 28 && col >= 3 && col <= 28) << row << "," << col;
      const Pixel half = col < 16 ? kLeft : kRight;
      EXPECT_TRUE(between(p.r, kTile.r, half.r) && between(p.g, kTile.g, half.g) &&
                  between(p.b, kTile.b, half.b))
          << row << "," << col;
      const Pixel mirror = at(row, 31 - col);  // the mirror image is an edge too
      EXPECT_TRUE(mirror.a == 0xFF && mirror != kTile && mirror != kLeft && mirror != kRight)
          << row << "," << col;
    }
  }
  // All that is left of the 1,024 pixels once the tile, the halves, the
  // clear and semi-transparent corners and the seam are counted.
  EXPECT_EQ(edges, 1024 - 578 - 2 * 122 - 24 - 72 - 36);
}

TEST(AppIconTest, BuiltInPixelsAreThePngImage) {
  Image image = load_png("icons/32x32.png");
  ASSERT_EQ(image.side, 32) << image.error;
  ASSERT_EQ(image.rgba.size(), app_icon_rgba.size());
  for (std::size_t i = 0; i < image.rgba.size(); ++i) {
    ASSERT_EQ(image.rgba[i], app_icon_rgba[i]) << "pixel " << i / 4 << " byte " << i % 4;
  }
}

// The larger images are drawn from the same shapes, not scaled up: averaged
// back down to 32 x 32 they give the built-in image, and where the small
// image has an antialiased edge they hold both sides of it in sharp pixels.
TEST(AppIconTest, LargerImagesAreTheSameDrawing) {
  for (auto [path, side] : {std::pair{"icons/128x128.png", 128}, {"icons/128x128@2x.png", 256}}) {
    Image image = load_png(path);
    ASSERT_EQ(image.side, side) << path << ": " << image.error;
    const int block = side / 32;
    int worst = 0, split_edges = 0, edges = 0;
    for (int row = 0; row < 32; ++row) {
      for (int col = 0; col < 32; ++col) {
        // Area-weighted average in premultiplied form, then back to straight.
        double sum[4] = {0, 0, 0, 0};
        std::set<Pixel> inside;
        for (int y = 0; y < block; ++y) {
          for (int x = 0; x < block; ++x) {
            const Pixel p = image.pixel(row * block + y, col * block + x);
            inside.insert(p);
            sum[0] += p.r * p.a;
            sum[1] += p.g * p.a;
            sum[2] += p.b * p.a;
            sum[3] += p.a;
          }
        }
        const Pixel small = at(row, col);
        const double alpha = sum[3] / (block * block);
        worst = std::max(worst, std::abs(int(alpha + 0.5) - small.a));
        if (small.a >= 64) {  // colour is meaningful where there is enough of it
          const std::uint8_t channels[3] = {small.r, small.g, small.b};
          for (int i = 0; i < 3; ++i) {
            worst = std::max(worst, std::abs(int(sum[i] / sum[3] + 0.5) - channels[i]));
          }
        }
        // An edge pixel of the small image that is between a quarter and
        // three quarters covered.
        const bool seam = row >= 5 && row <= 22 && (col == 15 || col == 16);
        const Pixel half = col < 16 ? kLeft : kRight;
        const double covered = double(small.r - kTile.r) / double(half.r - kTile.r);
        if (small.a == 0xFF && !seam && covered >= 0.25 && covered <= 0.75) {
          ++edges;
          split_edges += inside.contains(kTile) && inside.contains(half);
        }
      }
    }
    EXPECT_LE(worst, 3) << path;
    EXPECT_GT(edges, 20) << path;
    EXPECT_EQ(split_edges, edges) << path;
    // Transparent corner pixel, opaque tile in the middle of the left edge.
    EXPECT_EQ(image.pixel(0, 0).a, 0) << path;
    EXPECT_EQ(image.pixel(side / 2, 0), kTile) << path;
  }
}

TEST(AppIconTest, IconContainers) {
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
  // The first entry is the 32-pixel PNG itself.
  auto png32 = read_file("icons/32x32.png");
  ASSERT_GE(icns.size(), 16 + png32.size());
  EXPECT_EQ(be32(icns, 12), png32.size() + 8);
  EXPECT_TRUE(std::equal(png32.begin(), png32.end(), icns.begin() + 16));

  auto ico = read_file("icons/icon.ico");
  ASSERT_GE(ico.size(), 6u + 3 * 16);
  EXPECT_EQ(ico[0] | ico[1] << 8, 0);
  EXPECT_EQ(ico[2] | ico[3] << 8, 1);
  EXPECT_EQ(ico[4] | ico[5] << 8, 3);
  const int sides[3] = {32, 128, 0};  // 0 stands for 256
  for (int i = 0; i < 3; ++i) EXPECT_EQ(ico[6 + 16 * i], sides[i]) << "entry " << i;
  // The 32-pixel entry's payload is the same PNG.
  auto le32 = [&](std::size_t at) {
    return std::uint32_t(ico[at]) | std::uint32_t(ico[at + 1]) << 8 |
           std::uint32_t(ico[at + 2]) << 16 | std::uint32_t(ico[at + 3]) << 24;
  };
  const std::uint32_t size = le32(6 + 8), offset = le32(6 + 12);
  ASSERT_EQ(size, png32.size());
  ASSERT_LE(std::size_t(offset) + size, ico.size());
  EXPECT_TRUE(std::equal(png32.begin(), png32.end(), ico.begin() + offset));
}

}  // namespace
