/*
 * Answers the event commands that pages send over the bridge. A call is matched by name in a
 * constant table and runs in a spawned task, which reads the arguments, works on the manager's
 * listener registry or emits an event, and replies with a JSON value or an error text. The first
 * argument that cannot be read ends the command. A listener has two halves, a script evaluated in
 * the page and a record in the registry, tied together by one id.
 */
#include "modules/event_module.hpp"

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "bridge/call_args.hpp"
#include "bridge/event_emit.hpp"
#include "bridge/event_listen_script.hpp"
#include "bridge/event_name.hpp"
#include "bridge/event_target.hpp"
#include "bridge/listener_registry.hpp"
#include "modules/event_internals_script.hpp"
#include "shell/app_manager.hpp"
#include "shell/shell_handle.hpp"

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

// ---------------------------------------------------------------------------
// The commands.  Each answers with a JSON value or an error text.
using Answer = std::expected<nlohmann::json, std::string>;

Answer listen(const ShellHandle& app, const ModuleCall& call) {
  auto event = arg<EventName>(call, "event");
  if (!event) return std::unexpected(event.error());
  auto target = arg<ListenerTarget>(call, "target");
  if (!target) return std::unexpected(target.error());
  auto handler = arg<std::uint32_t>(call, "handler");
  if (!handler) return std::unexpected(handler.error());

  auto& listeners = app.manager().listeners();
  // The script and the registry record must carry the same id, so it is fetched once, before
  // either is made.
  const auto id = listeners.next_id();
  // The task runs apart from the call that started it, so the view may have closed in between. The
  // null test has to come before alive().
  if (!call.view || !call.view->alive()) return std::unexpected(std::string("the calling webview is gone"));
  call.view->eval(listen_script(event->text, *target, id, *handler));
  // Recorded only once the page has its part of the listener.
  listeners.add_page_record(call.view->label(), event->text, ListenerRecord{id, *target});
  return id;
}

// Drops only the registry's record; the page's callback is dropped by unregisterListener in the
// initialisation script.
Answer unlisten(const ShellHandle& app, const ModuleCall& call) {
  auto event = arg<EventName>(call, "event");
  if (!event) return std::unexpected(event.error());
  auto id = arg<std::uint32_t>(call, "eventId");
  if (!id) return std::unexpected(id.error());
  app.manager().listeners().remove_page_records(event->text, *id);
  return nullptr;
}

// An absent "payload" is delivered as null.
std::expected<nlohmann::json, std::string> payload_arg(const ModuleCall& call) {
  auto payload = optional_arg<nlohmann::json>(call, "payload");
  if (!payload) return std::unexpected(payload.error());
  // The result has two layers: the expected reports a payload that could not be read, the optional
  // one that was absent, and nullptr becomes JSON null.
  return payload->value_or(nullptr);
}

Answer emit(const ShellHandle& app, const ModuleCall& call) {
  auto event = arg<EventName>(call, "event");
  if (!event) return std::unexpected(event.error());
  auto payload = payload_arg(call);
  if (!payload) return std::unexpected(payload.error());
  if (auto sent = emit_event(app, event->text, *payload); !sent) return std::unexpected(sent.error());
  return nullptr;
}

// The target is read before the event, so when both are bad the caller sees the target's error.
Answer emit_to(const ShellHandle& app, const ModuleCall& call) {
  auto target = arg<ListenerTarget>(call, "target");
  if (!target) return std::unexpected(target.error());
  auto event = arg<EventName>(call, "event");
  if (!event) return std::unexpected(event.error());
  auto payload = payload_arg(call);
  if (!payload) return std::unexpected(payload.error());
  if (auto sent = emit_event_to(app, *target, event->text, *payload); !sent) return std::unexpected(sent.error());
  return nullptr;
}

// One table row; the tasks keep a pointer to it, which stays valid because the table has static
// storage.
struct Command {
  std::string_view name;
  Answer (*run)(const ShellHandle&, const ModuleCall&);
};

constexpr std::array<Command, 4> commands{{
    {"listen", listen},
    {"unlisten", unlisten},
    {"emit", emit},
    {"emit_to", emit_to},
}};

class EventModule : public Module {
 public:
  std::string_view name() const override { return "event"; }

  // Returns false for an unknown name and leaves the reply untouched. True means only that a task
  // was started, which answers later. The task captures the handle and the call by value, since
  // both references may be gone by the time it runs.
  bool handle(ShellHandle& app, ModuleCall& call) override {
    const Command* command = nullptr;
    for (const auto& c : commands)
      if (c.name == call.command) command = &c;
    if (!command) return false;
    // Every event command runs as a task of the asynchronous run time.
    app.spawn([app, call, command] {
      // An exception that left the task would skip the reply, so both handlers turn it into an
      // error answer.
      try {
        auto answer = command->run(app, call);
        call.reply->answer(answer ? BridgeReply::ok(*answer) : BridgeReply::error_text(answer.error()));
      } catch (const std::exception& e) {
        call.reply->answer(BridgeReply::error_text(e.what()));
      } catch (...) {
        call.reply->answer(BridgeReply::error_text("the event command failed"));
      }
    });
    return true;
  }

  std::optional<std::string> page_init_script() const override { return std::string(event_internals_script); }
};

}  // namespace

std::shared_ptr<Module> make_event_module() { return std::make_shared<EventModule>(); }

}  // namespace zarvo
