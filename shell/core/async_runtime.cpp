#include "shell/core/async_runtime.hpp"

#include "shell/base/callback_guard.hpp"

#include <pthread.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

namespace zarvo {

namespace {

void run_guarded(Task& task) noexcept { guarded("a background task failed", task); }

// Up to `capacity` threads over one queue.  The first starts at once (a run
// time without one is no run time); each further one only when a task finds
// every started worker busy, so a run that hands over one task at a time
// keeps one thread, its stack and its allocator arena.  Started workers stay.
class WorkerPool {
 public:
  WorkerPool(std::size_t capacity, const char* thread_name) : capacity_(capacity), thread_name_(thread_name) {
    threads_.reserve(capacity);
    std::lock_guard lock(mutex_);
    start_worker_locked();
  }
  ~WorkerPool() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    ready_.notify_all();
    for (auto& t : threads_) t.join();
  }
  void push(Task task) {
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(std::move(task));
      // More waiting tasks than workers free to take them: one more worker.
      if (idle_ < queue_.size() && threads_.size() < capacity_) {
        try {
          start_worker_locked();
        } catch (const std::exception& e) {
          // The task waits for a worker that is already there.
          std::fprintf(stderr, "zarvo: could not start another worker thread: %s\n", e.what());
        }
      }
    }
    ready_.notify_one();
  }
  std::size_t capacity() const { return capacity_; }
  std::size_t started() const {
    std::lock_guard lock(mutex_);
    return threads_.size();
  }

 private:
  // A worker counts as idle from its start, before its thread first gets
  // the lock: a task pushed meanwhile is its to take.
  void start_worker_locked() {
    threads_.emplace_back([this] {
      pthread_setname_np(pthread_self(), thread_name_);
      loop();
    });
    ++idle_;
  }

  void loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
      ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      --idle_;
      if (queue_.empty()) return;  // stopping, and nothing left
      Task task = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      run_guarded(task);
      lock.lock();
      ++idle_;
    }
  }

  const std::size_t capacity_;
  const char* const thread_name_;
  mutable std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Task> queue_;
  std::size_t idle_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

// Threads made on demand up to a cap; an idle thread ends after a while.
class BlockingPool {
 public:
  static constexpr std::size_t max_threads = 512;
  static constexpr std::chrono::seconds keep_alive{10};

  ~BlockingPool() {
    std::unique_lock lock(mutex_);
    stopping_ = true;
    ready_.notify_all();
    done_.wait(lock, [this] { return live_ == 0; });
  }
  void push(Task task) {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(task));
    if (idle_ >= queue_.size() || live_ >= max_threads) {
      ready_.notify_one();
      return;
    }
    ++live_;
    std::thread([this] {
      pthread_setname_np(pthread_self(), "zarvo-blocking");
      loop();
    }).detach();
  }

 private:
  void loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
      if (queue_.empty()) {
        if (stopping_) break;
        ++idle_;
        bool woke = ready_.wait_for(lock, keep_alive, [this] { return stopping_ || !queue_.empty(); });
        --idle_;
        if (!woke) break;
        continue;
      }
      auto task = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      run_guarded(task);
      lock.lock();
    }
    if (--live_ == 0) done_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable ready_;
  std::condition_variable done_;
  std::deque<Task> queue_;
  std::size_t live_ = 0;
  std::size_t idle_ = 0;
  bool stopping_ = false;
};

}  // namespace

struct AsyncRuntime::Pools {
  explicit Pools(std::size_t workers) : workers(workers, "zarvo-worker") {}
  WorkerPool workers;
  BlockingPool blocking;
};

AsyncRuntime::AsyncRuntime(std::size_t workers) : pools_(std::make_unique<Pools>(workers)) {}

AsyncRuntime::~AsyncRuntime() = default;

std::size_t worker_count_from(const char* env_value, unsigned processors) {
  if (env_value != nullptr) {
    std::string_view text(env_value);
    std::size_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec == std::errc() && end == text.data() + text.size() && value > 0) return value;
  }
  return processors == 0 ? 1 : processors;
}

AsyncRuntime& AsyncRuntime::global() {
  // Leaked on purpose: workers may still run when the process ends.
  static AsyncRuntime* runtime = [] {
    try {
      std::size_t n = worker_count_from(std::getenv("ZARVO_WORKER_THREADS"), std::thread::hardware_concurrency());
      return new AsyncRuntime(n);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "failed to create the asynchronous run time: %s\n", e.what());
      std::fflush(nullptr);
      _exit(101);
    }
  }();
  return *runtime;
}

std::unique_ptr<AsyncRuntime> AsyncRuntime::make(std::size_t workers) {
  return std::unique_ptr<AsyncRuntime>(new AsyncRuntime(workers == 0 ? 1 : workers));
}

void AsyncRuntime::spawn(Task task) { pools_->workers.push(std::move(task)); }

void AsyncRuntime::spawn_blocking(Task task) { pools_->blocking.push(std::move(task)); }

std::size_t AsyncRuntime::worker_count() const { return pools_->workers.capacity(); }

std::size_t AsyncRuntime::started_workers() const { return pools_->workers.started(); }

}  // namespace zarvo
