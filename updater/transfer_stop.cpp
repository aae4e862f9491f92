#include "updater/transfer_stop.hpp"

#include <cstdint>

#include <sys/eventfd.h>
#include <unistd.h>

namespace zarvo {

TransferStop::TransferStop() : wake_fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

TransferStop::~TransferStop() {
  if (wake_fd_ >= 0) ::close(wake_fd_);
}

bool TransferStop::stop_and_wait(std::chrono::milliseconds limit) {
  if (!requested_.exchange(true) && wake_fd_ >= 0) {
    // The counter stays above zero, so the descriptor stays readable.
    const std::uint64_t one = 1;
    (void)!::write(wake_fd_, &one, sizeof one);
  }
  return inside_.close_and_wait_for(limit);
}

}  // namespace zarvo
