#include "bridge/events/event_listen_script.hpp"

#include <nlohmann/json.hpp>

#include "bridge/events/event_delivery_script.hpp"

namespace zarvo {

namespace {
std::string json_text(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}
}  // namespace

std::string listen_script(std::string_view event, const ListenerTarget& target, std::uint32_t listener_id,
                          std::uint32_t handler_id) {
  std::string script = "(function () { const name = ";
  script += json_text(std::string(listeners_records_name));
  script += "; if (window[name] === undefined) { Object.defineProperty(window, name, { value: Object.create(null) }); }";
  script += " const records = window[name]; const event = ";
  script += json_text(std::string(event));
  script += "; if (records[event] === undefined) { Object.defineProperty(records, event, { value: Object.create(null) }); }";
  script += " Object.defineProperty(records[event], ";
  script += json_text(std::to_string(listener_id));
  script += ", { value: { target: ";
  script += json_text(target_to_json(target));
  script += ", handlerId: ";
  script += std::to_string(handler_id);
  script += " }, configurable: true }); })()";
  return script;
}

}  // namespace zarvo
