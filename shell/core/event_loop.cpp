#include "shell/core/event_loop.hpp"

#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <exception>

#include "shell/base/callback_guard.hpp"
#include "shell/core/color_scheme.hpp"
#include "shell/core/x11_raw_input.hpp"

namespace zarvo {

bool is_process_main_thread() { return static_cast<pid_t>(syscall(SYS_gettid)) == getpid(); }

bool EventLoopProxy::send(std::function<void()> fn) {
  std::lock_guard lock(mutex_);
  if (closed_) return false;
  queue_.push_back(std::move(fn));
  schedule_locked();
  return true;
}

bool EventLoopProxy::request_exit(int code) {
  return send([weak = weak_from_this(), code] {
    auto self = weak.lock();
    if (!self) return;
    std::function<void(int)> handler;
    {
      std::lock_guard lock(self->mutex_);
      handler = self->exit_handler_;
    }
    if (handler) handler(code);
  });
}

bool EventLoopProxy::post_run_event(RunEvent event) {
  return send([weak = weak_from_this(), event = std::move(event)] {
    if (auto self = weak.lock()) self->deliver_run_event(event);
  });
}

void EventLoopProxy::set_run_event_sink(std::function<void(const RunEvent&)> sink) {
  std::lock_guard lock(mutex_);
  run_event_sink_ = std::move(sink);
}

void EventLoopProxy::deliver_run_event(const RunEvent& event) {
  std::function<void(const RunEvent&)> sink;
  {
    std::lock_guard lock(mutex_);
    sink = run_event_sink_;
  }
  if (sink) sink(event);
}

bool EventLoopProxy::closed() const {
  std::lock_guard lock(mutex_);
  return closed_;
}

void EventLoopProxy::set_exit_handler(std::function<void(int)> handler) {
  std::lock_guard lock(mutex_);
  exit_handler_ = std::move(handler);
}

void EventLoopProxy::close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  queue_.clear();
}

void EventLoopProxy::schedule_locked() {
  if (scheduled_) return;
  scheduled_ = true;
  // The idle source holds a weak reference, so a proxy that is gone is
  // simply not drained.
  auto* weak = new std::weak_ptr<EventLoopProxy>(weak_from_this());
  g_idle_add_full(G_PRIORITY_DEFAULT, &EventLoopProxy::on_idle, weak,
                  [](gpointer p) { delete static_cast<std::weak_ptr<EventLoopProxy>*>(p); });
}

gboolean EventLoopProxy::on_idle(gpointer data) {
  if (auto self = static_cast<std::weak_ptr<EventLoopProxy>*>(data)->lock()) self->drain();
  return G_SOURCE_REMOVE;
}

void EventLoopProxy::drain() {
  for (;;) {
    std::deque<std::function<void()>> batch;
    {
      std::lock_guard lock(mutex_);
      if (queue_.empty()) {
        scheduled_ = false;
        return;
      }
      batch.swap(queue_);
    }
    for (auto& fn : batch) {
      guarded("a main-thread task failed", fn);
      if (closed()) return;
    }
  }
}

std::expected<std::unique_ptr<EventLoop>, std::string> EventLoop::create() {
  if (!is_process_main_thread())
    return std::unexpected(std::string("the event loop must be created on the main thread"));
  const std::string gtk_failed = "Failed to initialize gtk backend!: ";
  GMainContext* context = g_main_context_default();
  if (!g_main_context_acquire(context))
    return std::unexpected(gtk_failed + "the default main context is owned by another thread");
  g_main_context_push_thread_default(context);
  if (!gtk_init_check(nullptr, nullptr)) return std::unexpected(gtk_failed + "failed to initialize GTK");

  std::unique_ptr<EventLoop> loop(new EventLoop);
  loop->proxy_ = std::make_shared<EventLoopProxy>();
  // No id and no flags: not unique, no name on the bus.
  loop->app_.reset(gtk_application_new(nullptr, G_APPLICATION_DEFAULT_FLAGS));
  GError* raw = nullptr;
  if (!g_application_register(G_APPLICATION(loop->app_.get()), nullptr, &raw)) {
    GErrorPtr err(raw);
    return std::unexpected(gtk_failed + error_text(err.get()));
  }
  g_signal_connect(loop->app_.get(), "activate", G_CALLBACK(+[](GApplication*, gpointer self) {
                     auto* l = static_cast<EventLoop*>(self);
                     guarded("activation", [l] {
                       if (l->on_start_) l->proxy_->send(l->on_start_);
                     });
                   }),
                   loop.get());

  GdkDisplay* display = gdk_display_get_default();
  if (display_is_x11(display)) start_raw_input_thread(loop->proxy_);
  start_color_scheme_listener(loop->proxy_);
  return loop;
}

EventLoop::~EventLoop() = default;

int EventLoop::run(std::function<void()> on_start, std::function<void(int)> on_exit_requested) {
  on_start_ = std::move(on_start);
  proxy_->set_exit_handler([this, on_exit_requested = std::move(on_exit_requested)](int code) {
    if (exit_) return;
    if (on_exit_requested) on_exit_requested(code);
    exit_ = true;
    exit_code_ = code;
  });
  g_application_activate(G_APPLICATION(app_.get()));
  while (!exit_) g_main_context_iteration(nullptr, TRUE);
  proxy_->close();
  return exit_code_;
}

}  // namespace zarvo
