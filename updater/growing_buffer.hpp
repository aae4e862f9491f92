// One contiguous byte sequence that grows as parts arrive, without knowing
// its final size.  It lives in its own mapping and grows with mremap, so
// growing never copies the bytes and never holds two copies at once: a
// package takes about its own size in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace zarvo {

class GrowingBuffer {
 public:
  GrowingBuffer() = default;
  ~GrowingBuffer();
  GrowingBuffer(GrowingBuffer&& other) noexcept;
  GrowingBuffer& operator=(GrowingBuffer&& other) noexcept;
  GrowingBuffer(const GrowingBuffer&) = delete;
  GrowingBuffer& operator=(const GrowingBuffer&) = delete;

  // False when the memory cannot be had; the content is then unchanged.
  bool append(const void* data, std::size_t length);

  std::span<const std::uint8_t> bytes() const { return {data_, size_}; }
  std::size_t size() const { return size_; }

  // Gives the memory back at once.
  void release();

 private:
  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace zarvo
