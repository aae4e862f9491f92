#include "updater/gzip_inflate.hpp"

#include <algorithm>
#include <climits>

#include <zlib.h>

namespace zarvo {
namespace {

constexpr std::size_t piece_bytes = 64 * 1024;
// Window bits for a gzip wrapper only (no zlib or raw deflate).
constexpr int gzip_window_bits = 16 + MAX_WBITS;

bool starts_a_member(std::span<const std::uint8_t> rest) {
  return rest.size() >= 2 && rest[0] == 0x1F && rest[1] == 0x8B;
}

}  // namespace

struct GzipInflater::Stream {
  z_stream z{};
  bool ready = false;
  ~Stream() {
    if (ready) inflateEnd(&z);
  }
};

GzipInflater::GzipInflater(std::span<const std::uint8_t> input)
    : stream_(std::make_unique<Stream>()), input_(input), piece_(piece_bytes) {
  stream_->ready = inflateInit2(&stream_->z, gzip_window_bits) == Z_OK;
}

GzipInflater::~GzipInflater() = default;

std::expected<std::span<const std::uint8_t>, std::string> GzipInflater::next() {
  if (!stream_->ready) return std::unexpected(std::string("the gzip reader could not be made"));
  z_stream& z = stream_->z;
  while (!ended_) {
    if (z.avail_in == 0 && !input_.empty()) {
      const std::size_t take = std::min<std::size_t>(input_.size(), UINT_MAX);
      z.next_in = const_cast<Bytef*>(input_.data());
      z.avail_in = static_cast<uInt>(take);
      input_ = input_.subspan(take);
    }
    z.next_out = piece_.data();
    z.avail_out = static_cast<uInt>(piece_.size());
    const int rc = inflate(&z, Z_NO_FLUSH);
    const std::size_t produced = piece_.size() - z.avail_out;
    if (rc == Z_STREAM_END) {
      std::span<const std::uint8_t> rest(z.next_in, z.avail_in);
      if (rest.empty() && !input_.empty()) rest = input_;
      if (starts_a_member(rest)) {
        if (inflateReset(&z) != Z_OK) return std::unexpected(std::string("the gzip reader could not be reset"));
      } else {
        ended_ = true;
      }
    } else if (rc == Z_BUF_ERROR && z.avail_in == 0 && input_.empty()) {
      return std::unexpected(std::string("unexpected end of the gzip stream"));
    } else if (rc != Z_OK && rc != Z_BUF_ERROR) {
      return std::unexpected(std::string(z.msg ? z.msg : "damaged gzip stream"));
    }
    if (produced) return std::span<const std::uint8_t>(piece_.data(), produced);
  }
  return std::span<const std::uint8_t>{};
}

std::expected<void, std::string> GzipInflater::finish() {
  while (true) {
    auto piece = next();
    if (!piece) return std::unexpected(std::move(piece.error()));
    if (piece->empty()) return {};
  }
}

}  // namespace zarvo
