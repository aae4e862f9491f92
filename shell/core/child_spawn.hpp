// What every program the shell starts gets: the default SIGPIPE handling back
// (the shell ignores it), an empty signal mask, and only the standard streams.
#pragma once

#include <signal.h>
#include <spawn.h>

namespace zarvo {

class ChildSpawnSetup {
 public:
  ChildSpawnSetup() {
    posix_spawn_file_actions_init(&actions_);
    posix_spawnattr_init(&attr_);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attr_, &defaults);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr_, &none);
    posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  }
  ChildSpawnSetup(const ChildSpawnSetup&) = delete;
  ChildSpawnSetup& operator=(const ChildSpawnSetup&) = delete;
  ~ChildSpawnSetup() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attr_);
  }

  // Add redirections of the standard streams first; this closes the rest.
  void redirect(int from, int to) { posix_spawn_file_actions_adddup2(&actions_, from, to); }

  // The file actions, finished with closing every descriptor above stderr.
  const posix_spawn_file_actions_t* actions() {
    if (!closed_rest_) {
      posix_spawn_file_actions_addclosefrom_np(&actions_, 3);
      closed_rest_ = true;
    }
    return &actions_;
  }
  const posix_spawnattr_t* attributes() const { return &attr_; }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attr_;
  bool closed_rest_ = false;
};

}  // namespace zarvo
