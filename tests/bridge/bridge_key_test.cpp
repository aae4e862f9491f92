/*
 * Pins the Z85 codec to a published vector in both directions, then to a full byte range and to
 * malformed text. Generated bridge keys are checked by decoding them again with the same codec.
 */
#include "bridge/bridge_key.hpp"

#include <gtest/gtest.h>

namespace zarvo {
namespace {

// The test vector published with the encoding (ZeroMQ RFC 32).
const std::vector<std::uint8_t> hello_bytes{0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};

TEST(Z85, EncodesThePublishedVector) { EXPECT_EQ(z85_encode(hello_bytes), "HelloWorld"); }

TEST(Z85, DecodesThePublishedVector) {
  auto bytes = z85_decode("HelloWorld");
  ASSERT_TRUE(bytes);
  EXPECT_EQ(*bytes, hello_bytes);
}

TEST(Z85, RoundTripsEveryByteValue) {
  std::vector<std::uint8_t> all(256);
  for (int i = 0; i < 256; ++i) all[i] = static_cast<std::uint8_t>(255 - i);
  auto text = z85_encode(all);
  // Z85 writes four bytes as five characters, so 256 bytes give 256 / 4 * 5 = 320.
  EXPECT_EQ(text.size(), 320u);
  EXPECT_EQ(z85_decode(text), all);
}

TEST(Z85, RefusesMalformedText) {
  // Four and nine characters are not multiples of five; the quote and the space lie outside the
  // alphabet.
  for (std::string_view bad : {"Hell", "HelloWorl", "Hello\"orld", "Hello orld", "%%%%%"}) {
    // "%%%%%" stands for more than 2^32-1: a group larger than four bytes.
    EXPECT_FALSE(z85_decode(bad)) << bad;
  }
}

TEST(BridgeKey, IsTwentyCharactersOfSixteenRandomBytes) {
  auto first = generate_bridge_key();
  auto second = generate_bridge_key();
  ASSERT_TRUE(first) << first.error();
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(first->size(), 20u);
  auto bytes = z85_decode(*first);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->size(), 16u);
  EXPECT_NE(*first, *second);
}

}  // namespace
}  // namespace zarvo
