/*
 * Checks and serialises an event once, then delivers it to the pages and after that to the native
 * listeners. The emit_event and emit_event_to forms all end in emit_filtered; they differ in the
 * filter they choose and in whether they start from a manager or a handle. One filter serves both
 * steps, so page records and native listeners are chosen by the same rule.
 */
#include "bridge/event_emit.hpp"

#include <optional>
#include <vector>

#include "bridge/event_delivery_script.hpp"
#include "shell/shell_handle.hpp"

namespace zarvo {

// Takes the view registry's lock, then the page records' lock. Code that needs both must keep this
// order, or two threads could each wait for the other. Both stay held through eval, so the records
// cannot change between picking the ids and handing over the script.
void deliver_to_pages(const LabelRegistry<WebviewRef>& views, const ListenerRegistry& listeners,
                      const EventMessage& message, const EventFilter& filter) {
  std::optional<DeliveryScript> script;  // built at the first view that needs it
  std::vector<std::uint32_t> ids;
  views.with_lock([&](const auto& entries) {
    listeners.with_page_records([&](const PageRecords& records) {
      for (const auto& [label, view] : entries) {
        auto view_it = records.find(label);
        if (view_it == records.end()) continue;
        auto event_it = view_it->second.find(message.event);
        if (event_it == view_it->second.end()) continue;
        if (!view || !view->alive()) continue;
        ids.clear();
        // With records 3 and 7 of which the filter passes just 7, the page gets [7]. If none
        // passes, the list is empty and the script is still evaluated.
        for (const auto& [id, target] : event_it->second)
          if (filter.passes(target)) ids.push_back(id);
        if (!script) script.emplace(message);
        view->eval(script->for_ids(ids));
      }
    });
  });
}

void emit_message(const LabelRegistry<WebviewRef>& views, ListenerRegistry& listeners, const EventMessage& message,
                  const EventFilter& filter) {
  // This returns with both locks released, so native handlers do not run under them on account of
  // this emission.
  deliver_to_pages(views, listeners, message, filter);
  listeners.emit_native(message, filter);
}

std::expected<void, std::string> emit_filtered(AppManager& manager, const EventFilter& filter, std::string_view event,
                                               const nlohmann::json& payload) {
  auto message = make_event_message(event, payload);
  // Leaving here means a refused name or payload reaches neither pages nor native listeners.
  if (!message) return std::unexpected(std::move(message.error()));
  emit_message(manager.webviews(), manager.listeners(), *message, filter);
  return {};
}

std::expected<void, std::string> emit_event(AppManager& manager, std::string_view event,
                                            const nlohmann::json& payload) {
  return emit_filtered(manager, EventFilter::every(), event, payload);
}

std::expected<void, std::string> emit_event(const ShellHandle& app, std::string_view event,
                                            const nlohmann::json& payload) {
  return emit_event(app.manager(), event, payload);
}

std::expected<void, std::string> emit_event_to(AppManager& manager, const ListenerTarget& target,
                                               std::string_view event, const nlohmann::json& payload) {
  return emit_filtered(manager, EventFilter::to(target), event, payload);
}

std::expected<void, std::string> emit_event_to(const ShellHandle& app, const ListenerTarget& target,
                                               std::string_view event, const nlohmann::json& payload) {
  return emit_event_to(app.manager(), target, event, payload);
}

// The shell's own code ignores the result (the update task's failures are
// silent), so the handle's operation drops it.
void ShellHandle::emit_event(std::string_view event, const nlohmann::json& payload) const {
  try {
    (void)zarvo::emit_event(*this, event, payload);
  } catch (...) {
    // Emitting is fire-and-forget for the shell's own code.
  }
}

}  // namespace zarvo
