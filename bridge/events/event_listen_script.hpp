// The script that "listen" evaluates in the calling view: it records, in the
// page, the listener's target and callback id under the event name and the
// listener id, making the records object and the event's object (both
// without prototype) when they are missing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "bridge/events/event_target.hpp"

namespace zarvo {

// The event name, the target and the handler id are written as JSON.
std::string listen_script(std::string_view event, const ListenerTarget& target, std::uint32_t listener_id,
                          std::uint32_t handler_id);

}  // namespace zarvo
