#include "shell/core/event_emission.hpp"

#include "bridge/events/page_delivery.hpp"
#include "shell/core/app_manager.hpp"

namespace zarvo {

void emit_message(const LabelRegistry<WebviewRef>& views, ListenerRegistry& listeners, const EventMessage& message,
                  const EventFilter& filter) {
  views.with_lock([&](const auto& entries) { deliver_to_pages(entries, listeners, message, filter); });
  listeners.emit_native(message, filter);
}

std::expected<void, std::string> emit_filtered(AppManager& manager, const EventFilter& filter, std::string_view event,
                                               const nlohmann::json& payload) {
  auto message = make_event_message(event, payload);
  if (!message) return std::unexpected(std::move(message.error()));
  emit_message(manager.webviews(), manager.listeners(), *message, filter);
  return {};
}

std::expected<void, std::string> emit_event(AppManager& manager, std::string_view event,
                                            const nlohmann::json& payload) {
  return emit_filtered(manager, EventFilter::every(), event, payload);
}

std::expected<void, std::string> emit_event_to(AppManager& manager, const ListenerTarget& target,
                                               std::string_view event, const nlohmann::json& payload) {
  return emit_filtered(manager, EventFilter::to(target), event, payload);
}

}  // namespace zarvo
