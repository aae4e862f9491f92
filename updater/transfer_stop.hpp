// The end of a run and the update's transfers: a stop asked for on the main
// thread wakes every transfer that is inside libcurl at once (through a file
// descriptor that its poll watches) and waits until each has left libcurl,
// so that the process never ends while a thread is in the middle of it.  A
// transfer that would start after the stop does not start.
#pragma once

#include <atomic>
#include <chrono>
#include <optional>

#include "shell/core/install_guard.hpp"

namespace zarvo {

class TransferStop {
 public:
  using Scope = InstallGuard::Scope;

  TransferStop();
  ~TransferStop();
  TransferStop(const TransferStop&) = delete;
  TransferStop& operator=(const TransferStop&) = delete;

  // Held for as long as a transfer is inside libcurl; nothing once a stop
  // has been asked for.
  std::optional<Scope> enter() { return inside_.enter(); }
  bool requested() const { return requested_.load(); }
  // Readable from the moment a stop is asked for (for the transfer's poll).
  int wake_fd() const { return wake_fd_; }

  // Asks for the stop and waits until no transfer is inside libcurl, at most
  // `limit` (a transfer that does not react still cannot hold the end of the
  // run).  True when none is left.
  bool stop_and_wait(std::chrono::milliseconds limit);

 private:
  InstallGuard inside_;
  std::atomic<bool> requested_{false};
  int wake_fd_ = -1;
};

// How long the end of a run waits for transfers to leave libcurl.
inline constexpr std::chrono::milliseconds transfer_stop_limit{5000};

}  // namespace zarvo
