#include "bridge/bridge_key.hpp"

#include <array>

#include "shell/base/os_random.hpp"

namespace zarvo {

namespace {

constexpr std::string_view z85_alphabet =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";

// Character to digit value, -1 for characters outside the alphabet.
constexpr std::array<int, 256> z85_digits = [] {
  std::array<int, 256> table{};
  // Zero is a real digit value, so unknown characters need a mark of their own.
  table.fill(-1);
  for (std::size_t i = 0; i < z85_alphabet.size(); ++i) table[static_cast<unsigned char>(z85_alphabet[i])] = static_cast<int>(i);
  return table;
}();

constexpr std::size_t bridge_key_bytes = 16;

}  // namespace

std::string z85_encode(std::span<const std::uint8_t> bytes) {
  std::string out;
  out.reserve(bytes.size() / 4 * 5);
  // A tail of fewer than four bytes is not encoded, hence the rule on the input length.
  for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
    std::uint32_t value = (std::uint32_t{bytes[i]} << 24) | (std::uint32_t{bytes[i + 1]} << 16) |
                          (std::uint32_t{bytes[i + 2]} << 8) | std::uint32_t{bytes[i + 3]};
    char group[5];
    // Digits come out lowest first, so the group is filled from its end. The bytes 0, 0, 0, 86
    // make 86 = 1 * 85 + 1 and give "00011".
    for (int j = 4; j >= 0; --j) {
      group[j] = z85_alphabet[value % 85];
      value /= 85;
    }
    out.append(group, 5);
  }
  return out;
}

std::optional<std::vector<std::uint8_t>> z85_decode(std::string_view text) {
  if (text.size() % 5 != 0) return std::nullopt;
  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 5 * 4);
  for (std::size_t i = 0; i < text.size(); i += 5) {
    std::uint64_t value = 0;
    for (std::size_t j = 0; j < 5; ++j) {
      int digit = z85_digits[static_cast<unsigned char>(text[i + j])];
      if (digit < 0) return std::nullopt;
      value = value * 85 + static_cast<std::uint64_t>(digit);
    }
    // Five digits reach 85^5 - 1 = 4437053124, which is more than 32 bits hold; the 64-bit sum
    // lets such groups be recognised and rejected instead of wrapping.
    if (value > 0xFFFFFFFFu) return std::nullopt;
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
  }
  return out;
}

std::expected<std::string, std::string> generate_bridge_key() {
  std::array<std::uint8_t, bridge_key_bytes> bytes{};
  if (auto filled = fill_from_os_random(bytes); !filled) return std::unexpected(filled.error());
  return z85_encode(bytes);
}

}  // namespace zarvo
