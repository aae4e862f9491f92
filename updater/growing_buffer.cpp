/*
 * Keeps bytes in one anonymous memory mapping with a single owner. append enlarges the mapping by
 * doubling, a move hands it over, and release unmaps it. A null data_ with both counts at zero is
 * the empty state, and a moved-from object returns to it.
 */
#include "updater/growing_buffer.hpp"

#include <cstring>
#include <utility>

#include <sys/mman.h>

namespace zarvo {

GrowingBuffer::~GrowingBuffer() { release(); }

GrowingBuffer::GrowingBuffer(GrowingBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

GrowingBuffer& GrowingBuffer::operator=(GrowingBuffer&& other) noexcept {
  // Without this test, self-assignment would unmap the very bytes it is about to take over.
  if (this != &other) {
    release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
  }
  return *this;
}

void GrowingBuffer::release() {
  if (data_) munmap(data_, capacity_);
  data_ = nullptr;
  size_ = capacity_ = 0;
}

bool GrowingBuffer::append(const void* data, std::size_t length) {
  if (length == 0) return true;
  // Written as a subtraction because size_ + length could wrap around.
  if (length > SIZE_MAX - size_) return false;
  if (size_ + length > capacity_) {
    // Address space is reserved generously; only touched pages take memory.
    std::size_t wanted = capacity_ ? capacity_ : (std::size_t{1} << 20);
    // A first append of 3 MiB goes from 1 to 2 to 4 MiB. The check inside stops the doubling
    // before it overflows.
    while (wanted < size_ + length) {
      if (wanted > SIZE_MAX / 2) return false;
      wanted *= 2;
    }
    // The mapping may move, so a span taken from bytes() is no longer valid after an append that
    // grows it. On failure the old mapping and the members stay as they were.
    void* grown = data_ ? mremap(data_, capacity_, wanted, MREMAP_MAYMOVE)
                        : mmap(nullptr, wanted, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (grown == MAP_FAILED) return false;
    data_ = static_cast<std::uint8_t*>(grown);
    capacity_ = wanted;
  }
  std::memcpy(data_ + size_, data, length);
  size_ += length;
  return true;
}

}  // namespace zarvo
