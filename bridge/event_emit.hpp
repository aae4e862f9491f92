// Emitting events: to every web view that holds page records for the event
// (one delivery script per such view), then to the native listeners.
//
// Lock order: the application manager's web-view registry, then the page
// records; both are let go before the native step, which never waits for the
// native listeners' lock.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "bridge/event_filter.hpp"
#include "bridge/event_message.hpp"
#include "bridge/event_target.hpp"
#include "bridge/listener_registry.hpp"
#include "shell/app_manager.hpp"

namespace zarvo {

class ShellHandle;

// The page step: for each view of the registry with records for the event,
// the delivery script with the ids of the records the filter passes (the list
// may be empty).  Views that are gone get nothing.
void deliver_to_pages(const LabelRegistry<WebviewRef>& views, const ListenerRegistry& listeners,
                      const EventMessage& message, const EventFilter& filter);

// The page step, then the native step.
void emit_message(const LabelRegistry<WebviewRef>& views, ListenerRegistry& listeners, const EventMessage& message,
                  const EventFilter& filter);

// Fails with the name rule's text or the JSON writer's message, before
// anything is delivered.
std::expected<void, std::string> emit_filtered(AppManager& manager, const EventFilter& filter, std::string_view event,
                                               const nlohmann::json& payload);

// To every listener.
std::expected<void, std::string> emit_event(AppManager& manager, std::string_view event,
                                            const nlohmann::json& payload);
std::expected<void, std::string> emit_event(const ShellHandle& app, std::string_view event,
                                            const nlohmann::json& payload);

// To the listeners the target reaches; a target of kind Any is emit_event.
std::expected<void, std::string> emit_event_to(AppManager& manager, const ListenerTarget& target,
                                               std::string_view event, const nlohmann::json& payload);
std::expected<void, std::string> emit_event_to(const ShellHandle& app, const ListenerTarget& target,
                                               std::string_view event, const nlohmann::json& payload);

}  // namespace zarvo
