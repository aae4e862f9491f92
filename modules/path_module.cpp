#include "modules/path_module.hpp"

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "modules/base_directory.hpp"
#include "modules/path_operations.hpp"
#include "module_scripts_js.hpp"
#include "shell/base/os_error_text.hpp"
#include "shell/core/app_manager.hpp"
#include "shell/core/call_args.hpp"
#include "shell/core/command_module.hpp"
#include "shell/core/process_prelude.hpp"

namespace zarvo {

template <>
struct ArgReader<BaseDirCode> {
  static std::expected<BaseDirCode, std::string> read(const nlohmann::json& value) {
    // Any whole number outside the codes names itself in the refusal, even
    // one that no code type could hold.
    if (value.is_number_integer()) {
      bool outside = value.is_number_unsigned()
                         ? value.get<std::uint64_t>() > last_base_dir_code
                         : value.get<std::int64_t>() < first_base_dir_code || value.get<std::int64_t>() > last_base_dir_code;
      if (outside) return std::unexpected(base_dir_code_out_of_range(value.dump()));
    }
    auto number = ArgReader<std::uint16_t>::read(value);
    if (!number) return std::unexpected(number.error());
    if (*number < first_base_dir_code || *number > last_base_dir_code)
      return std::unexpected(base_dir_code_out_of_range(std::to_string(*number)));
    return static_cast<BaseDirCode>(*number);
  }
};

namespace {

// The directory of the program file that was started.
std::optional<std::string> executable_dir() {
  const auto& exe = prelude::starting_executable();
  if (!exe) return std::nullopt;
  return std::filesystem::path(*exe).parent_path().string();
}

BaseDirInputs inputs_of(const ShellHandle& app) {
  AppManager& manager = app.manager();
  std::optional<std::string> appdir;
  if (auto env = manager.state().get<LaunchEnv>()) appdir = env->appdir;
  return process_base_dir_inputs(executable_dir(), std::move(appdir), manager.config().identifier,
                                 manager.package_identity().name);
}

CommandResult resolve_directory(const CommandCall& c) {
  auto args = read_args(c.call, Arg<BaseDirCode>{"directory"}, OptionalArg<std::string>{"path"});
  if (!args) return std::unexpected(args.error());
  auto& [code, path] = *args;
  auto dir = resolve_base_directory(code, inputs_of(c.app));
  if (!dir) return std::unexpected("unknown path");
  if (!path) return *dir;
  // A resource path never leaves the resource directory.
  if (code == BaseDirCode::resource) return paths::push(std::move(*dir), paths::resource_relative(*path));
  return paths::push(std::move(*dir), *path);
}

CommandResult resolve(const CommandCall& c) {
  auto texts = arg<std::vector<std::string>>(c.call, "paths");
  if (!texts) return std::unexpected(texts.error());
  std::error_code ec;
  auto cwd = std::filesystem::current_path(ec);
  if (ec) return std::unexpected("failed to read current dir: " + os_error_text(ec.value()));
  return paths::resolve(cwd.string(), *texts);
}

CommandResult normalize(const CommandCall& c) {
  auto path = arg<std::string>(c.call, "path");
  if (!path) return std::unexpected(path.error());
  return paths::normalize(*path);
}

CommandResult join(const CommandCall& c) {
  auto texts = arg<std::vector<std::string>>(c.call, "paths");
  if (!texts) return std::unexpected(texts.error());
  return paths::join(*texts);
}

CommandResult answer(std::expected<std::string, std::string> result) {
  if (!result) return std::unexpected(std::move(result.error()));
  return std::move(*result);
}

CommandResult dirname(const CommandCall& c) {
  auto path = arg<std::string>(c.call, "path");
  if (!path) return std::unexpected(path.error());
  return answer(paths::dirname(*path));
}

CommandResult extname(const CommandCall& c) {
  auto path = arg<std::string>(c.call, "path");
  if (!path) return std::unexpected(path.error());
  return answer(paths::extname(*path));
}

CommandResult basename(const CommandCall& c) {
  auto args = read_args(c.call, Arg<std::string>{"path"}, OptionalArg<std::string>{"ext"});
  if (!args) return std::unexpected(args.error());
  auto& [path, ext] = *args;
  return answer(paths::basename(path, ext));
}

CommandResult is_absolute(const CommandCall& c) {
  auto path = arg<std::string>(c.call, "path");
  if (!path) return std::unexpected(path.error());
  return paths::is_absolute(*path);
}

class PathModule final : public CommandModule {
 public:
  PathModule()
      : CommandModule("path", {
                                  {"resolve_directory", RunsOn::main_thread, resolve_directory},
                                  {"resolve", RunsOn::main_thread, resolve},
                                  {"normalize", RunsOn::main_thread, normalize},
                                  {"join", RunsOn::main_thread, join},
                                  {"dirname", RunsOn::main_thread, dirname},
                                  {"extname", RunsOn::main_thread, extname},
                                  {"basename", RunsOn::main_thread, basename},
                                  {"is_absolute", RunsOn::main_thread, is_absolute},
                              }) {}

  std::optional<std::string> page_init_script() const override { return std::string(path_internals_js); }
};

}  // namespace

std::shared_ptr<Module> make_path_module() { return std::make_shared<PathModule>(); }

}  // namespace zarvo
