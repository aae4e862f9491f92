#include "bridge/events/listener_registry.hpp"

#include <optional>

namespace zarvo {

namespace {
// Set while this thread runs native handlers: a handler that emits or
// registers must queue without touching the lock its own thread holds.
thread_local bool running_native_handlers = false;

struct RunningNative {
  RunningNative() { running_native_handlers = true; }
  ~RunningNative() { running_native_handlers = false; }
  RunningNative(const RunningNative&) = delete;
  RunningNative& operator=(const RunningNative&) = delete;
};
}  // namespace

void ListenerRegistry::add_page_record(std::string_view view_label, std::string_view event,
                                       const ListenerRecord& record) {
  std::lock_guard lock(page_mutex_);
  auto view_it = page_records_.find(view_label);
  if (view_it == page_records_.end()) view_it = page_records_.emplace(std::string(view_label), ViewRecords{}).first;
  auto event_it = view_it->second.find(event);
  if (event_it == view_it->second.end())
    event_it = view_it->second.emplace(std::string(event), EventRecords{}).first;
  event_it->second.insert_or_assign(record.id, record.target);
}

void ListenerRegistry::remove_page_records(std::string_view event, std::uint32_t id) {
  std::lock_guard lock(page_mutex_);
  for (auto view_it = page_records_.begin(); view_it != page_records_.end();) {
    auto& events = view_it->second;
    if (auto event_it = events.find(event); event_it != events.end()) {
      event_it->second.erase(id);
      if (event_it->second.empty()) events.erase(event_it);
    }
    view_it = events.empty() ? page_records_.erase(view_it) : std::next(view_it);
  }
}

std::uint32_t ListenerRegistry::listen_native(std::string event, ListenerTarget target, NativeHandler handler) {
  const auto id = next_id();
  queue_native(PendingListen{std::move(event), id, NativeListener{std::move(target), std::move(handler)}});
  return id;
}

void ListenerRegistry::unlisten_native(std::uint32_t id) { queue_native(PendingUnlisten{id}); }

void ListenerRegistry::emit_native(const EventMessage& message, const EventFilter& filter) {
  queue_native(PendingEmission{message, filter});
}

void ListenerRegistry::queue_native(Pending work) {
  {
    std::lock_guard lock(pending_mutex_);
    pending_native_.push_back(std::move(work));
  }
  drain_native();
}

// Whoever holds the native lock works the queue empty, then looks again after
// letting go, so that work queued in between is never stranded.
void ListenerRegistry::drain_native() {
  if (running_native_handlers) return;
  for (;;) {
    {
      std::unique_lock native(native_mutex_, std::try_to_lock);
      if (!native.owns_lock()) return;
      RunningNative running;
      for (;;) {
        std::optional<Pending> work;
        {
          std::lock_guard lock(pending_mutex_);
          if (pending_native_.empty()) break;
          work.emplace(std::move(pending_native_.front()));
          pending_native_.pop_front();
        }
        run_native(*work);
      }
    }
    std::lock_guard lock(pending_mutex_);
    if (pending_native_.empty()) return;
  }
}

void ListenerRegistry::run_native(Pending& work) {
  if (auto* listen = std::get_if<PendingListen>(&work)) {
    native_listeners_[listen->event].insert_or_assign(listen->id, std::move(listen->listener));
    return;
  }
  if (auto* unlisten = std::get_if<PendingUnlisten>(&work)) {
    for (auto it = native_listeners_.begin(); it != native_listeners_.end();) {
      it->second.erase(unlisten->id);
      it = it->second.empty() ? native_listeners_.erase(it) : std::next(it);
    }
    return;
  }
  auto& emission = std::get<PendingEmission>(work);
  auto it = native_listeners_.find(emission.message.event);
  if (it == native_listeners_.end()) return;
  for (auto& [id, listener] : it->second) {
    if (!emission.filter.passes(listener.target)) continue;
    try {
      listener.handler(id, emission.message.payload);
    } catch (...) {
      // A failing native listener must not stop the others or the queue.
    }
  }
}

}  // namespace zarvo
