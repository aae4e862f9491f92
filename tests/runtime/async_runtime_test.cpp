#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "shell/core/async_runtime.hpp"
#include "shell/core/install_guard.hpp"

namespace zarvo {
namespace {

// Counts down and lets the test wait for zero.
class Latch {
 public:
  explicit Latch(int n) : n_(n) {}
  void count_down() {
    std::lock_guard lock(m_);
    if (--n_ == 0) cv_.notify_all();
  }
  void wait() {
    std::unique_lock lock(m_);
    cv_.wait(lock, [this] { return n_ == 0; });
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  int n_;
};

TEST(AsyncRuntime, RunsEveryTaskOnItsWorkers) {
  auto runtime = AsyncRuntime::make(3);
  EXPECT_EQ(runtime->worker_count(), 3u);
  Latch done(100);
  std::mutex m;
  std::set<std::thread::id> threads;
  for (int i = 0; i < 100; ++i)
    runtime->spawn([&] {
      {
        std::lock_guard lock(m);
        threads.insert(std::this_thread::get_id());
      }
      done.count_down();
    });
  done.wait();
  EXPECT_FALSE(threads.contains(std::this_thread::get_id()));
  EXPECT_LE(threads.size(), 3u);
}

TEST(AsyncRuntime, SwallowsExceptionsAndKeepsWorking) {
  auto runtime = AsyncRuntime::make(1);
  Latch done(1);
  runtime->spawn([] { throw std::runtime_error("boom"); });
  runtime->spawn([] { throw 42; });
  runtime->spawn([&] { done.count_down(); });
  done.wait();
}

TEST(AsyncRuntime, BlockingPoolRunsTasksBesideBusyWorkers) {
  auto runtime = AsyncRuntime::make(1);
  std::mutex m;
  std::condition_variable cv;
  bool released = false;
  // The only worker waits for a blocking task: both pools must run.
  Latch done(1);
  runtime->spawn([&] {
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return released; });
    done.count_down();
  });
  runtime->spawn_blocking([&] {
    std::lock_guard lock(m);
    released = true;
    cv.notify_all();
  });
  done.wait();
}

TEST(AsyncRuntime, WorkerCountFromTheEnvironment) {
  struct Row {
    const char* env;
    unsigned processors;
    std::size_t expected;
  };
  const Row rows[] = {
      {nullptr, 8, 8}, {"4", 8, 4},  {"1", 8, 1},   {"0", 8, 8},    {"-2", 8, 8},
      {"abc", 8, 8},   {"3x", 8, 8}, {"", 8, 8},    {nullptr, 0, 1}, {"16", 2, 16},
  };
  for (const auto& row : rows)
    EXPECT_EQ(worker_count_from(row.env, row.processors), row.expected) << (row.env ? row.env : "(unset)");
}

TEST(InstallGuard, CloseWaitsForOpenScopesAndRefusesNewOnes) {
  InstallGuard guard;
  std::atomic<bool> replaced{false};
  std::mutex m;
  std::condition_variable cv;
  bool entered = false;
  std::thread installer([&] {
    auto scope = guard.enter();
    ASSERT_TRUE(scope.has_value());
    {
      std::lock_guard lock(m);
      entered = true;
      cv.notify_all();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    replaced = true;
  });
  {
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return entered; });
  }
  guard.close_and_wait();
  EXPECT_TRUE(replaced.load());
  EXPECT_FALSE(guard.enter().has_value());
  installer.join();
}

TEST(InstallGuard, CloseWithNothingOpenReturnsAtOnce) {
  InstallGuard guard;
  { auto scope = guard.enter(); }
  guard.close_and_wait();
  EXPECT_FALSE(guard.enter().has_value());
}

}  // namespace
}  // namespace zarvo
