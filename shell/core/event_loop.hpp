// The windowing event loop: the GTK main loop on the main thread, and the
// proxy through which any thread hands it work in order.
#pragma once

#include <atomic>
#include <deque>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include <gtk/gtk.h>

#include "shell/base/glib_ptr.hpp"
#include "shell/core/module.hpp"

namespace zarvo {

// An ordered cross-thread queue drained on the thread that runs the default
// GLib main context.  Once closed it takes nothing more.
class EventLoopProxy : public std::enable_shared_from_this<EventLoopProxy> {
 public:
  // Any thread.  False when the loop no longer takes messages.
  bool send(std::function<void()> fn);
  // Any thread: ask the loop to end with this code.
  bool request_exit(int code);
  bool closed() const;
  // Any thread: hand a run event to the sink on the main thread.
  bool post_run_event(RunEvent event);

  // Main thread.
  void set_exit_handler(std::function<void(int)> handler);
  void set_run_event_sink(std::function<void(const RunEvent&)> sink);
  // Main thread: the sink, now.
  void deliver_run_event(const RunEvent& event);
  void close();
  // Runs everything queued so far, in order (normally from the idle source).
  void drain();

 private:
  static gboolean on_idle(gpointer data);
  void schedule_locked();

  mutable std::mutex mutex_;
  std::deque<std::function<void()>> queue_;
  bool scheduled_ = false;
  bool closed_ = false;
  std::function<void(int)> exit_handler_;
  std::function<void(const RunEvent&)> run_event_sink_;
};

class EventLoop {
 public:
  // Main thread.  Checks the thread, takes the default main context,
  // initialises GTK, registers a GTK application without id or flags, and
  // starts the raw-input and colour-scheme listener threads.  The error text
  // is the fatal report (status 101).
  static std::expected<std::unique_ptr<EventLoop>, std::string> create();
  ~EventLoop();

  GtkApplication* gtk_application() const { return app_.get(); }
  const std::shared_ptr<EventLoopProxy>& proxy() const { return proxy_; }

  // Activates the application (whose handler queues on_start), then serves
  // the loop until an exit request; returns its code.  Afterwards the proxy
  // is closed.
  int run(std::function<void()> on_start, std::function<void(int)> on_exit_requested);

 private:
  EventLoop() = default;
  GObjectPtr<GtkApplication> app_;
  std::shared_ptr<EventLoopProxy> proxy_;
  std::function<void()> on_start_;
  bool exit_ = false;
  int exit_code_ = 0;
};

// True on the process's main thread (its id equals the process id).
bool is_process_main_thread();

}  // namespace zarvo
