// A cheap, copyable handle to the running application, usable from any
// thread: reaches the application manager and sends work to the main thread.
#pragma once

#include <functional>
#include <future>
#include <memory>
#include <string_view>
#include <thread>
#include <optional>
#include <type_traits>
#include <variant>

#include <nlohmann/json.hpp>

namespace zarvo {

class AppManager;
class EventLoopProxy;
struct RunEvent;

struct MainThreadRecord {
  std::thread::id id;
};

template <class R>
using MainResult = std::conditional_t<std::is_void_v<R>, std::monostate, R>;

// The run loop's exit code for a restart; never the process status.
inline constexpr int restart_exit_code = 2147483647;

class ShellHandle {
 public:
  ShellHandle(std::shared_ptr<AppManager> manager, std::shared_ptr<EventLoopProxy> loop,
              std::shared_ptr<MainThreadRecord> main_thread)
      : manager_(std::move(manager)), loop_(std::move(loop)), main_thread_(std::move(main_thread)) {}

  AppManager& manager() const { return *manager_; }
  const std::shared_ptr<AppManager>& manager_ptr() const { return manager_; }

  bool on_main_thread() const { return std::this_thread::get_id() == main_thread_->id; }

  // Queue fn for the main thread, after everything queued before it.  Returns
  // false when the event loop no longer takes work.
  bool send_to_main(std::function<void()> fn) const;

  // Run fn on the main thread and wait for its result: directly when already
  // there.  Never call it while holding a lock the main thread may need.
  template <class F>
  auto run_on_main(F&& fn) const -> std::optional<MainResult<std::invoke_result_t<F&>>> {
    using R = std::invoke_result_t<F&>;
    if (on_main_thread()) {
      if constexpr (std::is_void_v<R>) {
        fn();
        return std::optional<std::monostate>{};
      } else {
        return std::optional<R>(fn());
      }
    }
    // Waits without holding any lock; the main thread must not wait for us.
    auto task = std::make_shared<std::packaged_task<R()>>(std::forward<F>(fn));
    auto result = task->get_future();
    if (!send_to_main([task] { (*task)(); })) return std::nullopt;
    try {
      if constexpr (std::is_void_v<R>) {
        result.get();
        return std::optional<std::monostate>{};
      } else {
        return std::optional<R>(result.get());
      }
    } catch (const std::future_error&) {
      // The loop ended before it ran the work: the queue was dropped.
      return std::nullopt;
    }
  }

  // Emit an event with a JSON payload to every page and native listener.
  void emit_event(std::string_view event, const nlohmann::json& payload) const;

  // Set restart_on_exit and ask the loop to end with restart_exit_code.
  void request_restart() const;

  // Ask the loop to end; the process status is 0 either way.
  void request_exit(int code) const;

  // A run event for every registry entry: at once on the main thread,
  // queued from any other.
  void deliver_run_event(const RunEvent& event) const;

  // Hand a task to the asynchronous run time (handle dropped).
  void spawn(std::function<void()> task) const;

 private:
  std::shared_ptr<AppManager> manager_;
  std::shared_ptr<EventLoopProxy> loop_;
  std::shared_ptr<MainThreadRecord> main_thread_;
};

}  // namespace zarvo
