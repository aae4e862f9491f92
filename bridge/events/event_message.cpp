#include "bridge/events/event_message.hpp"

#include "bridge/events/event_name.hpp"

namespace zarvo {

std::expected<EventMessage, std::string> make_event_message(std::string_view event, const nlohmann::json& payload) {
  if (auto ok = check_event_name(event); !ok) return std::unexpected(std::move(ok.error()));
  try {
    // Strict: a payload that is not valid UTF-8 is refused rather than altered.
    return EventMessage{std::string(event), payload.dump()};
  } catch (const nlohmann::json::exception& e) {
    return std::unexpected(std::string(e.what()));
  }
}

}  // namespace zarvo
