#include "modules/event_module.hpp"

#include <array>
#include <cstdint>
#include <expected>
#include <limits>
#include <string>
#include <string_view>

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

// ---------------------------------------------------------------------------
// Argument reading.  Stands in for the bridge's shared argument reader until
// that lands; the texts are the bridge's argument-error texts.
class Arguments {
 public:
  Arguments(const BridgeBody& body, std::string_view command) : body_(body), command_(command) {}

  // The value under key, or the failure text; optional keys give null.
  std::expected<nlohmann::json, std::string> value(std::string_view key, bool required) const {
    if (std::holds_alternative<Bytes>(body_))
      return fail(key, "command " + std::string(command_) + " expected a value for key " + std::string(key) +
                           " but the IPC call used a bytes payload");
    const auto& json = std::get<nlohmann::json>(body_);
    if (json.is_object()) {
      auto it = json.find(std::string(key));
      if (it != json.end() && (!it->is_null() || required)) return *it;
    }
    if (!required) return nlohmann::json(nullptr);
    return fail(key, "command " + std::string(command_) + " missing required key " + std::string(key));
  }

  std::unexpected<std::string> fail(std::string_view key, std::string_view reason) const {
    return std::unexpected("invalid args `" + std::string(key) + "` for command `" + std::string(command_) +
                           "`: " + std::string(reason));
  }

 private:
  const BridgeBody& body_;
  std::string_view command_;
};

std::string invalid_type(const nlohmann::json& value, std::string_view expected) {
  return "invalid type: " + std::string(value.type_name()) + ", expected " + std::string(expected);
}

std::expected<std::string, std::string> read_event(const Arguments& args) {
  auto value = args.value("event", true);
  if (!value) return std::unexpected(value.error());
  if (!value->is_string()) return args.fail("event", invalid_type(*value, "a string"));
  auto name = value->get<std::string>();
  if (!is_valid_event_name(name)) return args.fail("event", event_name_argument_reason);
  return name;
}

std::expected<std::uint32_t, std::string> read_u32(const Arguments& args, std::string_view key) {
  auto value = args.value(key, true);
  if (!value) return std::unexpected(value.error());
  if (value->is_number_unsigned() && value->get<std::uint64_t>() <= std::numeric_limits<std::uint32_t>::max())
    return static_cast<std::uint32_t>(value->get<std::uint64_t>());
  if (value->is_number())
    return args.fail(key, "invalid value: " + value->dump() + ", expected an unsigned 32-bit integer");
  return args.fail(key, invalid_type(*value, "an unsigned 32-bit integer"));
}

std::expected<ListenerTarget, std::string> read_target(const Arguments& args) {
  auto value = args.value("target", true);
  if (!value) return std::unexpected(value.error());
  auto target = target_from_json(*value);
  if (!target) return args.fail("target", target.error());
  return *target;
}

// ---------------------------------------------------------------------------
// The commands.  Each answers with a JSON value or an error text.
using Answer = std::expected<nlohmann::json, std::string>;

Answer listen(const ShellHandle& app, const ModuleCall& call, const Arguments& args) {
  auto event = read_event(args);
  if (!event) return std::unexpected(event.error());
  auto target = read_target(args);
  if (!target) return std::unexpected(target.error());
  auto handler = read_u32(args, "handler");
  if (!handler) return std::unexpected(handler.error());

  auto& listeners = app.manager().listeners();
  const auto id = listeners.next_id();
  if (!call.view || !call.view->alive()) return std::unexpected(std::string("the calling webview is gone"));
  call.view->eval(listen_script(*event, *target, id, *handler));
  // Recorded only once the page has its part of the listener.
  listeners.add_page_record(call.view->label(), *event, ListenerRecord{id, *target});
  return id;
}

Answer unlisten(const ShellHandle& app, const ModuleCall&, const Arguments& args) {
  auto event = read_event(args);
  if (!event) return std::unexpected(event.error());
  auto id = read_u32(args, "eventId");
  if (!id) return std::unexpected(id.error());
  app.manager().listeners().remove_page_records(*event, *id);
  return nullptr;
}

Answer emit(const ShellHandle& app, const ModuleCall&, const Arguments& args) {
  auto event = read_event(args);
  if (!event) return std::unexpected(event.error());
  auto payload = args.value("payload", false);
  if (!payload) return std::unexpected(payload.error());
  if (auto sent = emit_event(app, *event, *payload); !sent) return std::unexpected(sent.error());
  return nullptr;
}

Answer emit_to(const ShellHandle& app, const ModuleCall&, const Arguments& args) {
  auto target = read_target(args);
  if (!target) return std::unexpected(target.error());
  auto event = read_event(args);
  if (!event) return std::unexpected(event.error());
  auto payload = args.value("payload", false);
  if (!payload) return std::unexpected(payload.error());
  if (auto sent = emit_event_to(app, *target, *event, *payload); !sent) return std::unexpected(sent.error());
  return nullptr;
}

struct Command {
  std::string_view name;
  Answer (*run)(const ShellHandle&, const ModuleCall&, const Arguments&);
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

  bool handle(ShellHandle& app, ModuleCall& call) override {
    const Command* command = nullptr;
    for (const auto& c : commands)
      if (c.name == call.command) command = &c;
    if (!command) return false;
    // Every event command runs as a task of the asynchronous run time.
    app.spawn([app, call, command] {
      try {
        Arguments args(call.body, command->name);
        auto answer = command->run(app, call, args);
        call.reply->answer(answer ? BridgeReply::ok(*answer) : BridgeReply::error_text(answer.error()));
      } catch (const std::exception& e) {
        call.reply->answer(BridgeReply::error_text(e.what()));
      }
    });
    return true;
  }

  std::optional<std::string> page_init_script() const override { return std::string(event_internals_script); }
};

}  // namespace

std::shared_ptr<Module> make_event_module() { return std::make_shared<EventModule>(); }

}  // namespace zarvo
