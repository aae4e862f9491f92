// The application's event listeners: the page listeners the shell knows of
// (per view label and event name), native listeners, the queue of native
// work that waits while the native listeners are busy, and the listener id
// counter shared by both kinds.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "bridge/events/event_filter.hpp"
#include "bridge/events/event_message.hpp"
#include "bridge/events/event_target.hpp"

namespace zarvo {

struct ListenerRecord {
  std::uint32_t id = 0;
  ListenerTarget target;
};

// Event name to the records of one view, keyed by listener id.
using EventRecords = std::map<std::uint32_t, ListenerTarget>;
using ViewRecords = std::map<std::string, EventRecords, std::less<>>;
// View label to that view's records.
using PageRecords = std::map<std::string, ViewRecords, std::less<>>;

// Called with the listener id and the payload's JSON text.
using NativeHandler = std::function<void(std::uint32_t, const std::string&)>;

class ListenerRegistry {
 public:
  // Ids start at first_id (0 for a run; tests start near the wrap).
  explicit ListenerRegistry(std::uint32_t first_id = 0) : next_listener_id_(first_id) {}
  ListenerRegistry(const ListenerRegistry&) = delete;
  ListenerRegistry& operator=(const ListenerRegistry&) = delete;

  // The next listener id; wraps at 2^32, never reset.
  std::uint32_t next_id() { return next_listener_id_.fetch_add(1, std::memory_order_relaxed); }

  // -- page records --------------------------------------------------------
  void add_page_record(std::string_view view_label, std::string_view event, const ListenerRecord& record);
  // Removes the records with this id under this event from every view.
  void remove_page_records(std::string_view event, std::uint32_t id);

  // fn(const PageRecords&) while the page-records lock is held.  An emission
  // takes it inside the web-view registry's lock, never the other way round.
  template <class F>
  decltype(auto) with_page_records(F&& fn) const {
    std::lock_guard lock(page_mutex_);
    return std::forward<F>(fn)(std::as_const(page_records_));
  }

  // -- native listeners ----------------------------------------------------
  // Registers a handler and returns its id.  From inside a native handler the
  // registration waits in the queue until the running handlers are done.
  std::uint32_t listen_native(std::string event, ListenerTarget target, NativeHandler handler);
  void unlisten_native(std::uint32_t id);

  // The native step of one emission: runs the handlers of the event that the
  // filter passes.  It never waits for the native lock: when another emission
  // holds it (a handler that emits, or another thread) the work is queued and
  // done by the holder before it lets go.
  void emit_native(const EventMessage& message, const EventFilter& filter);

 private:
  struct NativeListener {
    ListenerTarget target;
    NativeHandler handler;
  };
  struct PendingEmission {
    EventMessage message;
    EventFilter filter;
  };
  struct PendingListen {
    std::string event;
    std::uint32_t id;
    NativeListener listener;
  };
  struct PendingUnlisten {
    std::uint32_t id;
  };
  using Pending = std::variant<PendingEmission, PendingListen, PendingUnlisten>;

  void queue_native(Pending work);
  void drain_native();
  void run_native(Pending& work);  // native lock held

  mutable std::mutex page_mutex_;
  PageRecords page_records_;

  std::mutex native_mutex_;
  std::map<std::string, std::map<std::uint32_t, NativeListener>, std::less<>> native_listeners_;

  std::mutex pending_mutex_;
  std::deque<Pending> pending_native_;

  std::atomic<std::uint32_t> next_listener_id_;
};

}  // namespace zarvo
