// Reaching the updater's settings, the running version and LaunchEnv through
// the application handle (kept apart so that the check itself needs no
// running application).
#include "shell/core/app_manager.hpp"
#include "shell/core/process_prelude.hpp"
#include "shell/core/shell_handle.hpp"
#include "updater/update_checker.hpp"
#include "updater/updater_state.hpp"

namespace zarvo {

UpdateResult<UpdateChecker> make_update_checker(const ShellHandle& app) {
  auto& manager = app.manager();
  auto state = manager.state().get<UpdaterState>();
  if (!state) return update_error("Updater does not have any endpoints set.");
  auto launch = manager.state().get<LaunchEnv>();
  std::optional<std::string> appimage = launch ? launch->appimage : std::nullopt;
  auto checker = make_update_checker(state->settings, manager.package_identity().version, appimage,
                                     prelude::starting_executable());
  if (checker) checker->abort = state->run_ending;
  return checker;
}

}  // namespace zarvo
