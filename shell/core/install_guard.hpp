// Keeps the end of a run from cutting off a file replacement that is under
// way: the exit path waits until every open InstallGuard::Scope has closed.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

namespace zarvo {

class InstallGuard {
 public:
  class Scope {
   public:
    // Only enter() makes one, with the count already raised.
    explicit Scope(InstallGuard& g) : g_(&g) {}
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    ~Scope() {
      std::lock_guard lock(g_->mutex_);
      if (--g_->active_ == 0) g_->idle_.notify_all();
    }

   private:
    InstallGuard* g_;
  };

  // Returns nothing to enter once the run is ending: an installation that has
  // not started by then does not start.
  std::optional<Scope> enter() {
    std::lock_guard lock(mutex_);
    if (closing_) return std::nullopt;
    ++active_;
    return std::optional<Scope>(std::in_place, *this);
  }

  // Main thread, at the end of the run.
  void close_and_wait() {
    std::unique_lock lock(mutex_);
    closing_ = true;
    idle_.wait(lock, [this] { return active_ == 0; });
  }

  // The same, waiting at most `limit`; true when no scope is left open.
  bool close_and_wait_for(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    closing_ = true;
    return idle_.wait_for(lock, limit, [this] { return active_ == 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable idle_;
  int active_ = 0;
  bool closing_ = false;
};

}  // namespace zarvo
