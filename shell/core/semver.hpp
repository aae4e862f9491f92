// Semantic versions (Semantic Versioning 2.0.0) with precedence; build metadata
// is compared last, so "1.0.0+b" is newer than "1.0.0".
#pragma once

#include <compare>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace zarvo {

struct SemVer {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::string pre;    // dot-separated identifiers, without the leading "-"
  std::string build;  // without the leading "+"

  static std::expected<SemVer, std::string> parse(std::string_view text);
  std::string to_string() const;

  friend std::strong_ordering operator<=>(const SemVer& a, const SemVer& b);
  friend bool operator==(const SemVer& a, const SemVer& b) { return (a <=> b) == 0; }
};

}  // namespace zarvo
