// The kit that command modules are written with: a table of commands, each
// with where it runs, and the one dispatcher that runs a call there and
// answers it exactly once.
//
//   CommandTable table({
//       {"listen", RunsOn::worker, [](const CommandCall& c) -> CommandResult { ... }},
//       {"restart", RunsOn::main_thread, ...},
//   });
//   bool handle(ShellHandle& app, ModuleCall& call) override { return table.dispatch(app, call); }
#pragma once

#include <expected>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/core/bridge_reply.hpp"
#include "shell/core/module_call.hpp"
#include "shell/core/shell_handle.hpp"

namespace zarvo {

// Where a command runs: on the main thread before the handler returns, as a
// task on the asynchronous run time's workers, or on its pool for blocking
// work.
enum class RunsOn { main_thread, worker, blocking_pool };

// A command's success: a JSON value, written in the order its keys were set,
// or a reply made already (raw bytes, a stored body).
using CommandAnswer = std::variant<nlohmann::ordered_json, BridgeReply>;

// A command's failure, as the page receives it: as a rule a text.
struct CommandError {
  nlohmann::ordered_json value;
  CommandError(std::string text) : value(std::move(text)) {}
  CommandError(const char* text) : value(text) {}
  CommandError(MainThreadError error) : value(main_thread_error_text(error)) {}
  explicit CommandError(nlohmann::ordered_json v) : value(std::move(v)) {}
};

using CommandResult = std::expected<CommandAnswer, CommandError>;

// What a command function is handed: the application and the call, whose
// body is the command's to read (and to move from).
struct CommandCall {
  const ShellHandle& app;
  ModuleCall& call;
};

using CommandFunction = std::function<CommandResult(const CommandCall&)>;

struct CommandRow {
  std::string_view name;
  RunsOn runs_on = RunsOn::main_thread;
  CommandFunction run;
};

// The reply for a result: ok_json or the reply made already, or error.
BridgeReply reply_for(CommandResult result);

class CommandTable {
 public:
  CommandTable(std::initializer_list<CommandRow> rows) : rows_(rows) {}
  explicit CommandTable(std::vector<CommandRow> rows) : rows_(std::move(rows)) {}

  // The row of that exact name, or null.
  const CommandRow* find(std::string_view name) const;

  // A registry entry's handler (main thread): false when no row has the
  // command's name.  Otherwise the call is moved to where the row runs, the
  // row's function runs there and the call is answered exactly once; an
  // exception the function throws becomes an error answer with its text.
  // The table must outlive the tasks it starts (registry entries live until
  // the process ends).
  bool dispatch(const ShellHandle& app, ModuleCall& call) const;

 private:
  std::vector<CommandRow> rows_;
};

}  // namespace zarvo
