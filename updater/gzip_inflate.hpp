// A gzip stream inflated piece by piece with zlib, which checks every
// member's CRC-32 and length at its end (libarchive's gzip reader does not).
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace zarvo {

class GzipInflater {
 public:
  explicit GzipInflater(std::span<const std::uint8_t> input);
  ~GzipInflater();
  GzipInflater(const GzipInflater&) = delete;
  GzipInflater& operator=(const GzipInflater&) = delete;

  // The next inflated piece, valid until the next call; empty once the last
  // member has ended with a good trailer.  Members follow each other until
  // the input ends or holds no further gzip header.  Error: zlib's message
  // ("incorrect data check" for a bad checksum).
  std::expected<std::span<const std::uint8_t>, std::string> next();

  // Inflates and drops what is left, so that every trailer is checked.
  std::expected<void, std::string> finish();

 private:
  struct Stream;
  std::unique_ptr<Stream> stream_;
  std::span<const std::uint8_t> input_;
  std::vector<std::uint8_t> piece_;
  bool ended_ = false;
};

}  // namespace zarvo
