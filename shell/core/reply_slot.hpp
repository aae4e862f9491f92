// The once-only way back to the page for one call: the first answer wins,
// from any thread; later answers are dropped.  Dropping a slot without
// answering leaves the call unanswered.
#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "shell/core/bridge_reply.hpp"

namespace zarvo {

class ReplySlot {
 public:
  using Deliver = std::function<void(BridgeReply)>;
  explicit ReplySlot(Deliver deliver) : deliver_(std::move(deliver)) {}

  // Returns false when the slot had already been answered.
  bool answer(BridgeReply reply) {
    Deliver d;
    {
      std::lock_guard lock(mutex_);
      if (!deliver_) return false;
      d = std::move(deliver_);
      deliver_ = nullptr;
    }
    d(std::move(reply));
    return true;
  }

  bool answered() const {
    std::lock_guard lock(mutex_);
    return !deliver_;
  }

 private:
  mutable std::mutex mutex_;
  Deliver deliver_;
};

using ReplySlotPtr = std::shared_ptr<ReplySlot>;

}  // namespace zarvo
