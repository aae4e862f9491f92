#include "shell/core/call_args.hpp"

#include "shell/core/app_manager.hpp"
#include "shell/core/shell_handle.hpp"

namespace zarvo {

std::string invalid_args_text(std::string_view key, std::string_view command, std::string_view reason) {
  std::string out = "invalid args `";
  out.append(key);
  out.append("` for command `");
  out.append(command);
  out.append("`: ");
  out.append(reason);
  return out;
}

namespace args_detail {

std::expected<const nlohmann::json*, std::string> locate(const ModuleCall& call, std::string_view key, bool required) {
  const std::string& command = call.command;
  if (key.empty())
    return std::unexpected(invalid_args_text(
        key, command, "command " + command + " has an argument with no name with a non-optional value"));
  const auto* body = std::get_if<nlohmann::json>(&call.body);
  if (!body)
    return std::unexpected(invalid_args_text(key, command,
                                             "command " + command + " expected a value for key " + std::string(key) +
                                                 " but the IPC call used a bytes payload"));
  if (body->is_object()) {
    auto it = body->find(key);
    if (it != body->end()) return &*it;
  }
  if (!required) return nullptr;
  return std::unexpected(
      invalid_args_text(key, command, "command " + command + " missing required key " + std::string(key)));
}

}  // namespace args_detail

std::expected<PageChannelPtr, std::string> channel_arg(const ShellHandle& app, const ModuleCall& call,
                                                       std::string_view key) {
  auto text = arg<std::string>(call, key);
  if (!text) return std::unexpected(text.error());
  auto id = parse_channel_argument(*text);
  if (!id) return std::unexpected(invalid_args_text(key, call.command, id.error()));
  auto queue = app.manager().state().get<ChannelQueue>();
  if (!queue) return std::unexpected(invalid_args_text(key, call.command, "the channel queue is not available"));
  return std::make_shared<PageChannel>(std::move(queue), call.caller(), *id);
}

}  // namespace zarvo
