// Bytes from the operating system's random source (getrandom).
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>

namespace zarvo {

// Fills all of `out`, retrying after interruptions.  The error is
// "failed to read from the operating system's random source: " and the
// system's message.
std::expected<void, std::string> fill_from_os_random(std::span<std::uint8_t> out);

}  // namespace zarvo
