// Emitting events: to every web view that holds page records for the event
// (one delivery script per such view), then to the native listeners.
//
// Lock order: the application manager's web-view registry, then the page
// records; both are let go before the native step, which never waits for the
// native listeners' lock.
#pragma once

#include <concepts>
#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "bridge/events/event_filter.hpp"
#include "bridge/events/event_message.hpp"
#include "bridge/events/event_target.hpp"
#include "bridge/events/listener_registry.hpp"
#include "shell/core/label_registry.hpp"
#include "shell/core/webview_handle.hpp"

namespace zarvo {

class AppManager;

// The page step under the registry's lock, then the native step.
void emit_message(const LabelRegistry<WebviewRef>& views, ListenerRegistry& listeners, const EventMessage& message,
                  const EventFilter& filter);

// Fails with the name rule's text or the JSON writer's message, before
// anything is delivered.
std::expected<void, std::string> emit_filtered(AppManager& manager, const EventFilter& filter, std::string_view event,
                                               const nlohmann::json& payload);
// The framework's own payloads, keys in the order written (a template for the
// same reason as make_event_message's).
template <class Json>
  requires std::same_as<Json, nlohmann::ordered_json>
std::expected<void, std::string> emit_filtered(AppManager& manager, const EventFilter& filter, std::string_view event,
                                               const Json& payload);

// To every listener.
std::expected<void, std::string> emit_event(AppManager& manager, std::string_view event,
                                            const nlohmann::json& payload);

// To the listeners the target reaches; a target of kind Any is emit_event.
std::expected<void, std::string> emit_event_to(AppManager& manager, const ListenerTarget& target,
                                               std::string_view event, const nlohmann::json& payload);

}  // namespace zarvo
