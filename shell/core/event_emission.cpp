#include "shell/core/event_emission.hpp"

#include "bridge/events/page_delivery.hpp"
#include "shell/core/app_manager.hpp"

namespace zarvo {

void emit_message(const LabelRegistry<WebviewRef>& views, ListenerRegistry& listeners, const EventMessage& message,
                  const EventFilter& filter) {
  views.with_lock([&](const auto& entries) { deliver_to_pages(entries, listeners, message, filter); });
  listeners.emit_native(message, filter);
}

namespace {

template <class Json>
std::expected<void, std::string> emit_written(AppManager& manager, const EventFilter& filter, std::string_view event,
                                              const Json& payload) {
  auto message = make_event_message(event, payload);
  if (!message) return std::unexpected(std::move(message.error()));
  emit_message(manager.webviews(), manager.listeners(), *message, filter);
  return {};
}

}  // namespace

std::expected<void, std::string> emit_filtered(AppManager& manager, const EventFilter& filter, std::string_view event,
                                               const nlohmann::json& payload) {
  return emit_written(manager, filter, event, payload);
}

template <class Json>
  requires std::same_as<Json, nlohmann::ordered_json>
std::expected<void, std::string> emit_filtered(AppManager& manager, const EventFilter& filter, std::string_view event,
                                               const Json& payload) {
  return emit_written(manager, filter, event, payload);
}

template std::expected<void, std::string> emit_filtered(AppManager&, const EventFilter&, std::string_view,
                                                        const nlohmann::ordered_json&);

std::expected<void, std::string> emit_event(AppManager& manager, std::string_view event,
                                            const nlohmann::json& payload) {
  return emit_filtered(manager, EventFilter::every(), event, payload);
}

std::expected<void, std::string> emit_event_to(AppManager& manager, const ListenerTarget& target,
                                               std::string_view event, const nlohmann::json& payload) {
  return emit_filtered(manager, EventFilter::to(target), event, payload);
}

}  // namespace zarvo
