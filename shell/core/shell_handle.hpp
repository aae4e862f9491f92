// A cheap, copyable handle to the running application, usable from any
// thread: reaches the application manager, sends work to the main thread and
// hands tasks to the asynchronous run time.
#pragma once

#include <expected>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "shell/core/async_runtime.hpp"

namespace zarvo {

class AppManager;
class EventLoopProxy;
struct ListenerTarget;
struct RunEvent;

struct MainThreadRecord {
  std::thread::id id;
};

// The run loop's exit code for a restart; never the process status.
inline constexpr int restart_exit_code = 2147483647;

// Why a request to the main thread got no answer: the loop no longer takes
// work, or the main thread dropped the request (its target is gone, or the
// loop ended before it ran).
enum class MainThreadError { not_sent, dropped };

// "runtime error: failed to send message to the webview" and "runtime error:
// failed to receive message from webview", as pages receive them.
std::string main_thread_error_text(MainThreadError error);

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

  // Runs fn on the main thread and waits for what it gives: directly when
  // already there.  fn returns std::optional<R>; an empty one drops the
  // request (its target is gone).  Never call it while holding a lock the
  // main thread may need.
  template <class F>
  auto ask_main(F&& fn) const -> std::expected<typename std::invoke_result_t<F&>::value_type, MainThreadError>;

  // Emit an event with a JSON payload to every page and native listener.
  // Fails with the name rule's text or the JSON writer's message.
  std::expected<void, std::string> emit_event(std::string_view event, const nlohmann::json& payload) const;
  // To the listeners the target reaches; a target of kind Any is emit_event.
  std::expected<void, std::string> emit_event_to(const ListenerTarget& target, std::string_view event,
                                                 const nlohmann::json& payload) const;

  // Set restart_on_exit and ask the loop to end with restart_exit_code.
  void request_restart() const;

  // Ask the loop to end; the process status is 0 either way.
  void request_exit(int code) const;

  // A run event for every registry entry: at once on the main thread,
  // queued from any other.
  void deliver_run_event(const RunEvent& event) const;

  // Hand a task to the asynchronous run time's workers (handle dropped).
  void spawn(Task task) const;
  // The same for work that waits (network, files, other programs): it runs
  // on the pool for blocking work and holds no worker that page calls need.
  void spawn_blocking(Task task) const;

 private:
  std::shared_ptr<AppManager> manager_;
  std::shared_ptr<EventLoopProxy> loop_;
  std::shared_ptr<MainThreadRecord> main_thread_;
};

template <class F>
auto ShellHandle::ask_main(F&& fn) const
    -> std::expected<typename std::invoke_result_t<F&>::value_type, MainThreadError> {
  using Answer = std::invoke_result_t<F&>;
  using R = typename Answer::value_type;
  static_assert(std::is_same_v<Answer, std::optional<R>>, "the main-thread side answers with std::optional");
  auto take = [](Answer answer) -> std::expected<R, MainThreadError> {
    if (!answer) return std::unexpected(MainThreadError::dropped);
    return std::move(*answer);
  };
  if (on_main_thread()) return take(fn());
  // Waits without holding any lock; the main thread must not wait for us.
  auto task = std::make_shared<std::packaged_task<Answer()>>(std::forward<F>(fn));
  auto result = task->get_future();
  // The queue holds the only reference: a queue dropped unrun breaks the
  // promise, which is how the wait below learns of it.
  if (!send_to_main([task = std::move(task)] { (*task)(); })) return std::unexpected(MainThreadError::not_sent);
  try {
    return take(result.get());
  } catch (const std::future_error&) {
    // The loop ended before it ran the work: the queue was dropped.
    return std::unexpected(MainThreadError::dropped);
  }
}

}  // namespace zarvo
