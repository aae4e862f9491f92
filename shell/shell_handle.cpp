#include "shell/shell_handle.hpp"

#include "shell/app_manager.hpp"
#include "shell/async_runtime.hpp"
#include "shell/event_loop.hpp"
#include "shell/restart.hpp"

namespace zarvo {

bool ShellHandle::send_to_main(std::function<void()> fn) const { return loop_->send(std::move(fn)); }

void ShellHandle::request_restart() const {
  // Written before the request is sent, so the main thread sees it when it
  // takes the request.
  manager_->restart_on_exit.store(true);
  if (!loop_->request_exit(restart_exit_code)) finish_process(*manager_);
}

void ShellHandle::request_exit(int code) const {
  if (!loop_->request_exit(code)) {
    manager_->run_exit_cleanups();
    manager_->install_guard().close_and_wait();
    end_process(code);
  }
}

void ShellHandle::deliver_run_event(const RunEvent& event) const {
  if (on_main_thread()) {
    loop_->deliver_run_event(event);
  } else {
    loop_->post_run_event(event);
  }
}

void ShellHandle::spawn(std::function<void()> task) const { AsyncRuntime::global().spawn(std::move(task)); }

}  // namespace zarvo
