#include "modules/event_module.hpp"

#include <cstdint>
#include <string>

#include "bridge/events/event_listen_script.hpp"
#include "bridge/events/event_name.hpp"
#include "bridge/events/event_target.hpp"
#include "bridge/events/listener_registry.hpp"
#include "module_scripts_js.hpp"
#include "shell/core/app_manager.hpp"
#include "shell/core/call_args.hpp"
#include "shell/core/command_module.hpp"

namespace zarvo {

namespace {

// An "event" argument: a text that keeps the name rule.
struct EventName {
  std::string text;
};

}  // namespace

// Stands ahead of the commands because a specialisation must be declared before the first use that
// would instantiate it.
template <>
struct ArgReader<EventName> {
  static std::expected<EventName, std::string> read(const nlohmann::json& value) {
    auto text = ArgReader<std::string>::read(value);
    if (!text) return std::unexpected(text.error());
    // The name rule is checked while reading, so a command that holds an EventName can put it into
    // a script or the registry without testing it again.
    if (!is_valid_event_name(*text)) return std::unexpected(std::string(event_name_argument_reason));
    return EventName{std::move(*text)};
  }
};

template <>
struct ArgReader<ListenerTarget> {
  static std::expected<ListenerTarget, std::string> read(const nlohmann::json& value) {
    return target_from_json(value);
  }
};

namespace {

CommandResult listen(const CommandCall& c) {
  auto args = read_args(c.call, Arg<EventName>{"event"}, Arg<ListenerTarget>{"target"}, Arg<std::uint32_t>{"handler"});
  if (!args) return std::unexpected(args.error());
  auto& [event, target, handler] = *args;
  auto& listeners = c.app.manager().listeners();
  const auto id = listeners.next_id();
  const WebviewRef& view = c.call.view;
  if (!view || !view->alive()) return std::unexpected("the calling webview is gone");
  view->eval(listen_script(event.text, target, id, handler));
  // Recorded only once the page has its part of the listener.
  listeners.add_page_record(view->label(), event.text, ListenerRecord{id, target});
  return id;
}

CommandResult unlisten(const CommandCall& c) {
  auto args = read_args(c.call, Arg<EventName>{"event"}, Arg<std::uint32_t>{"eventId"});
  if (!args) return std::unexpected(args.error());
  auto& [event, id] = *args;
  c.app.manager().listeners().remove_page_records(event.text, id);
  return nullptr;
}

// An absent "payload" is delivered as null.
CommandResult emit(const CommandCall& c) {
  auto args = read_args(c.call, Arg<EventName>{"event"}, OptionalArg<nlohmann::json>{"payload"});
  if (!args) return std::unexpected(args.error());
  auto& [event, payload] = *args;
  if (auto sent = c.app.emit_event(event.text, payload.value_or(nullptr)); !sent) return std::unexpected(sent.error());
  return nullptr;
}

CommandResult emit_to(const CommandCall& c) {
  auto args = read_args(c.call, Arg<ListenerTarget>{"target"}, Arg<EventName>{"event"},
                        OptionalArg<nlohmann::json>{"payload"});
  if (!args) return std::unexpected(args.error());
  auto& [target, event, payload] = *args;
  if (auto sent = c.app.emit_event_to(target, event.text, payload.value_or(nullptr)); !sent)
    return std::unexpected(sent.error());
  return nullptr;
}

class EventModule final : public CommandModule {
 public:
  // Every event command runs as a task of the asynchronous run time.
  EventModule()
      : CommandModule("event", {
                                   {"listen", RunsOn::worker, listen},
                                   {"unlisten", RunsOn::worker, unlisten},
                                   {"emit", RunsOn::worker, emit},
                                   {"emit_to", RunsOn::worker, emit_to},
                               }) {}

  std::optional<std::string> page_init_script() const override { return std::string(event_internals_js); }
};

}  // namespace

std::shared_ptr<Module> make_event_module() { return std::make_shared<EventModule>(); }

}  // namespace zarvo
