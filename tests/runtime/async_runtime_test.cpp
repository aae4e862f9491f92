/*
 * Checks a task runtime whose workers start on demand beside a separate blocking pool, the worker
 * count taken from the environment, and a guard whose closing waits for open scopes. Tasks report
 * back through locals captured by reference, so a test has to wait for them before it reads those
 * locals. The latch and the held tasks give up after one shared limit, which turns a lost task
 * into a failed check instead of a hang.
 */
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

// A guard against a hang, not a measurement.
constexpr auto limit = std::chrono::seconds(30);

// Counts down and lets the test wait for zero.
class Latch {
 public:
  explicit Latch(int n) : n_(n) {}
  void count_down() {
    std::lock_guard lock(m_);
    // Notifying under the lock keeps the condition variable alive: the waiter cannot see zero,
    // return and destroy the latch before this call is over.
    if (--n_ == 0) cv_.notify_all();
  }
  // False when zero was not reached within the limit.
  [[nodiscard]] bool wait() {
    std::unique_lock lock(m_);
    return cv_.wait_for(lock, limit, [this] { return n_ == 0; });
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
      // Counted after the inner block, so the insertions are finished when the latch opens and the
      // set can be read without the lock. The size may be below 3, since one worker can take many
      // tasks.
      done.count_down();
    });
  ASSERT_TRUE(done.wait());
  EXPECT_FALSE(threads.contains(std::this_thread::get_id()));
  EXPECT_LE(threads.size(), 3u);
}

// One worker at first; another only when a task finds every started one
// busy, and never more than the pool's size.
TEST(AsyncRuntime, WorkersStartAsTasksFindTheStartedOnesBusy) {
  auto runtime = AsyncRuntime::make(3);
  EXPECT_EQ(runtime->started_workers(), 1u);
  std::mutex m;
  std::condition_variable cv;
  bool released = false;
  Latch done(5);
  auto held = [&] {
    std::unique_lock lock(m);
    cv.wait_for(lock, limit, [&] { return released; });
    done.count_down();
  };
  // The first task takes up the one started worker and the second makes another start. Of the
  // three that follow, one starts the last worker and two wait in the queue until a held task
  // ends.
  runtime->spawn(held);
  runtime->spawn(held);
  EXPECT_EQ(runtime->started_workers(), 2u);
  for (int i = 0; i < 3; ++i) runtime->spawn(held);
  EXPECT_EQ(runtime->started_workers(), 3u);
  {
    std::lock_guard lock(m);
    released = true;
  }
  cv.notify_all();
  ASSERT_TRUE(done.wait());
  EXPECT_EQ(runtime->worker_count(), 3u);
}

TEST(AsyncRuntime, ReportsWhatTasksThrowAndKeepsWorking) {
  auto runtime = AsyncRuntime::make(1);
  Latch done(1);
  std::thread::id first, last;
  ::testing::internal::CaptureStderr();
  runtime->spawn([&] {
    first = std::this_thread::get_id();
    throw std::runtime_error("boom");
  });
  // An int carries no message, so it is reported as an unknown failure.
  runtime->spawn([] { throw 42; });
  runtime->spawn([&] {
    last = std::this_thread::get_id();
    done.count_down();
  });
  const bool finished = done.wait();
  // Fetched before the assertion, which could leave the test with stderr still captured.
  const std::string reports = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(finished);
  // The only worker lived through both and ran the third task.
  EXPECT_EQ(first, last);
  EXPECT_NE(reports.find("a background task failed: boom"), std::string::npos) << reports;
  EXPECT_NE(reports.find("a background task failed: unknown failure"), std::string::npos) << reports;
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
    if (cv.wait_for(lock, limit, [&] { return released; })) done.count_down();
  });
  std::thread::id blocking_thread;
  runtime->spawn_blocking([&] {
    std::lock_guard lock(m);
    blocking_thread = std::this_thread::get_id();
    released = true;
    cv.notify_all();
  });
  ASSERT_TRUE(done.wait());
  std::lock_guard lock(m);
  EXPECT_TRUE(released);
  EXPECT_NE(blocking_thread, std::this_thread::get_id());
}

TEST(AsyncRuntime, WorkerCountFromTheEnvironment) {
  struct Row {
    const char* env;
    unsigned processors;
    std::size_t expected;
  };
  // Zero, negative, empty or partly numeric text falls back to the processor count. A valid number
  // is not capped by it (16 on 2 processors stays 16), and zero processors still give one worker.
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
    // The scope stays open during the sleep and ends after `replaced` is set, so a close that
    // returns early would find it false.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    replaced = true;
  });
  {
    // Without this wait the guard could close first, and the installer would be refused its scope.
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
