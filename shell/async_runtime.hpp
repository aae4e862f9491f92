// The asynchronous run time: a fixed pool of worker threads, one per
// processor (ZARVO_WORKER_THREADS overrides), started on first use.  Tasks are
// handed over and their handles dropped.
#pragma once

#include <functional>

namespace zarvo {

class AsyncRuntime {
 public:
  static AsyncRuntime& global();

  // Queue a task for a worker.  Exceptions a task throws are swallowed.
  void spawn(std::function<void()> task);

  // Threads: also a pool for blocking work, so that a task that waits for
  // the network does not hold a worker that page calls need.
  void spawn_blocking(std::function<void()> task);

  virtual ~AsyncRuntime() = default;

 protected:
  AsyncRuntime() = default;
};

}  // namespace zarvo
