// One event as it travels: its name and its payload already written as JSON
// text, so that an emission writes the payload once whatever the number of
// views and native listeners.
#pragma once

#include <concepts>
#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace zarvo {

struct EventMessage {
  std::string event;
  std::string payload;  // JSON text; "null" when there is none
};

// Checks the name, then writes the payload; the failure is the name rule's
// text or the JSON writer's message.
std::expected<EventMessage, std::string> make_event_message(std::string_view event, const nlohmann::json& payload);
// A payload whose keys keep the order they were written in.  A template only
// so that null and brace-written payloads still choose the one above.
template <class Json>
  requires std::same_as<Json, nlohmann::ordered_json>
std::expected<EventMessage, std::string> make_event_message(std::string_view event, const Json& payload);

}  // namespace zarvo
