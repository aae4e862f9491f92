// The asynchronous run time: a pool of worker threads, one per processor
// (ZARVO_WORKER_THREADS overrides), made on first use with one worker; the
// others start as tasks find every started worker busy.  Tasks are handed
// over and their handles dropped.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

namespace zarvo {

// A task is moved in and run once; nothing of it is copied.
using Task = std::move_only_function<void()>;

class AsyncRuntime {
 public:
  // Made on first use and never destroyed (the process ends with _exit).  A
  // run time that cannot be made is fatal: a report and status 101.
  static AsyncRuntime& global();

  // A run time of its own, joined when destroyed (tests, tools).
  static std::unique_ptr<AsyncRuntime> make(std::size_t workers);

  // Queue a task for a worker.  Exceptions a task throws are swallowed.
  void spawn(Task task);

  // Threads: also a pool for blocking work, so that a task that waits for
  // the network does not hold a worker that page calls need.
  void spawn_blocking(Task task);

  // The pool's size, and how many of its workers have started so far.
  std::size_t worker_count() const;
  std::size_t started_workers() const;

  virtual ~AsyncRuntime();
  AsyncRuntime(const AsyncRuntime&) = delete;
  AsyncRuntime& operator=(const AsyncRuntime&) = delete;

 protected:
  explicit AsyncRuntime(std::size_t workers);

 private:
  struct Pools;
  std::unique_ptr<Pools> pools_;
};

// The worker count: ZARVO_WORKER_THREADS when it is a positive integer,
// otherwise the processor count (at least 1).
std::size_t worker_count_from(const char* env_value, unsigned processors);

}  // namespace zarvo
