#include "shell/core/shell_handle.hpp"

#include <exception>

#include "shell/core/app_manager.hpp"
#include "shell/core/async_runtime.hpp"
#include "shell/core/event_emission.hpp"
#include "shell/core/event_loop.hpp"
#include "shell/core/restart.hpp"

namespace zarvo {

namespace {

// Emitting never throws to its caller: the shell's own code ignores the
// result, and commands answer with it.
template <class F>
std::expected<void, std::string> emit_caught(F&& emit) {
  try {
    return std::forward<F>(emit)();
  } catch (const std::exception& e) {
    return std::unexpected(std::string(e.what()));
  } catch (...) {
    return std::unexpected(std::string("the event could not be emitted"));
  }
}

}  // namespace

std::string main_thread_error_text(MainThreadError error) {
  switch (error) {
    case MainThreadError::not_sent:
      return "runtime error: failed to send message to the webview";
    case MainThreadError::dropped:
      return "runtime error: failed to receive message from webview";
  }
  return "runtime error: failed to receive message from webview";
}

bool ShellHandle::send_to_main(std::function<void()> fn) const { return loop_ && loop_->send(std::move(fn)); }

std::expected<void, std::string> ShellHandle::emit_event(std::string_view event, const nlohmann::json& payload) const {
  return emit_caught([&] { return zarvo::emit_event(*manager_, event, payload); });
}

std::expected<void, std::string> ShellHandle::emit_event_to(const ListenerTarget& target, std::string_view event,
                                                            const nlohmann::json& payload) const {
  return emit_caught([&] { return zarvo::emit_event_to(*manager_, target, event, payload); });
}

void ShellHandle::request_restart() const {
  // Written before the request is sent, so the main thread sees it when it
  // takes the request.
  manager_->restart_on_exit.store(true);
  if (!loop_ || !loop_->request_exit(restart_exit_code)) finish_process(*manager_);
}

void ShellHandle::request_exit(int code) const {
  if (!loop_ || !loop_->request_exit(code)) {
    manager_->run_exit_cleanups();
    manager_->install_guard().close_and_wait();
    end_process(code);
  }
}

void ShellHandle::deliver_run_event(const RunEvent& event) const {
  if (!loop_) return;
  if (on_main_thread()) {
    loop_->deliver_run_event(event);
  } else {
    loop_->post_run_event(event);
  }
}

void ShellHandle::spawn(Task task) const { AsyncRuntime::global().spawn(std::move(task)); }

void ShellHandle::spawn_blocking(Task task) const { AsyncRuntime::global().spawn_blocking(std::move(task)); }

}  // namespace zarvo
