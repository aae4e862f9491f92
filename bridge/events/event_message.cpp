#include "bridge/events/event_message.hpp"

#include "bridge/events/event_name.hpp"

namespace zarvo {

namespace {

template <class Json>
std::expected<EventMessage, std::string> message_of(std::string_view event, const Json& payload) {
  if (auto ok = check_event_name(event); !ok) return std::unexpected(std::move(ok.error()));
  try {
    // Strict: a payload that is not valid UTF-8 is refused rather than altered.
    return EventMessage{std::string(event), payload.dump()};
  } catch (const nlohmann::json::exception& e) {
    return std::unexpected(std::string(e.what()));
  }
}

}  // namespace

std::expected<EventMessage, std::string> make_event_message(std::string_view event, const nlohmann::json& payload) {
  return message_of(event, payload);
}

template <class Json>
  requires std::same_as<Json, nlohmann::ordered_json>
std::expected<EventMessage, std::string> make_event_message(std::string_view event, const Json& payload) {
  return message_of(event, payload);
}

template std::expected<EventMessage, std::string> make_event_message(std::string_view, const nlohmann::ordered_json&);

}  // namespace zarvo
