// The run's invoke key: 16 random bytes from the operating system, Z85-encoded.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zarvo {

// Z85 (ZeroMQ RFC 32); the input length must be a multiple of 4.
std::string z85_encode(std::span<const std::uint8_t> bytes);
std::optional<std::vector<std::uint8_t>> z85_decode(std::string_view text);

// Error: the random source's failure, for the fatal start-up report.
std::expected<std::string, std::string> generate_bridge_key();

}  // namespace zarvo
