#include "bridge/events/event_delivery_script.hpp"

namespace zarvo {

namespace {
constexpr std::string_view tail = ") })()";
}

DeliveryScript::DeliveryScript(const EventMessage& message) {
  head_.reserve(message.payload.size() + message.event.size() + 120);
  head_ += "(function () { const fn = window['";
  head_ += listeners_dispatcher_name;
  head_ += "']; fn && fn({event: '";
  head_ += message.event;
  head_ += "', payload: ";
  head_ += message.payload;
  head_ += "}, ";
}

std::string DeliveryScript::for_ids(std::span<const std::uint32_t> ids) const {
  std::string script;
  script.reserve(head_.size() + ids.size() * 11 + tail.size() + 2);
  script += head_;
  script += '[';
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i) script += ',';
    script += std::to_string(ids[i]);
  }
  script += ']';
  script += tail;
  return script;
}

}  // namespace zarvo
