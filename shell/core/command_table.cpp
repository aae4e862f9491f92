#include "shell/core/command_table.hpp"

#include <exception>

namespace zarvo {

namespace {

// The answer of one run; nothing thrown gets out.
BridgeReply run_row(const CommandRow& row, const ShellHandle& app, ModuleCall& call) noexcept {
  try {
    return reply_for(row.run(CommandCall{app, call}));
  } catch (const std::exception& e) {
    return BridgeReply::error_text(e.what());
  } catch (...) {
    return BridgeReply::error_text("the command `" + std::string(row.name) + "` failed");
  }
}

}  // namespace

BridgeReply reply_for(CommandResult result) {
  if (!result) return BridgeReply::error_value(result.error().value);
  if (auto* reply = std::get_if<BridgeReply>(&*result)) return std::move(*reply);
  return BridgeReply::ok(std::get<nlohmann::ordered_json>(*result));
}

const CommandRow* CommandTable::find(std::string_view name) const {
  for (const auto& row : rows_)
    if (row.name == name) return &row;
  return nullptr;
}

bool CommandTable::dispatch(const ShellHandle& app, ModuleCall& call) const {
  const CommandRow* row = find(call.command);
  if (!row) return false;
  auto task = [row, app, call = std::move(call)]() mutable {
    ReplySlotPtr reply = call.reply;
    BridgeReply answer = run_row(*row, app, call);
    if (reply) reply->answer(std::move(answer));
  };
  switch (row->runs_on) {
    case RunsOn::main_thread:
      task();
      break;
    case RunsOn::worker:
      app.spawn(std::move(task));
      break;
    case RunsOn::blocking_pool:
      app.spawn_blocking(std::move(task));
      break;
  }
  return true;
}

}  // namespace zarvo
