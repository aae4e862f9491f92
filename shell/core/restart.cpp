#include "shell/core/restart.hpp"

#include <spawn.h>
#include <unistd.h>

#include <cstdio>

#include "shell/core/app_manager.hpp"
#include "shell/core/child_spawn.hpp"
#include "shell/core/process_prelude.hpp"

extern char** environ;

namespace zarvo {

std::optional<RestartPlan> plan_restart(const LaunchEnv& env,
                                        const std::expected<std::string, std::string>& starting_executable) {
  RestartPlan plan;
  if (env.appimage) {
    plan.program = *env.appimage;
  } else if (starting_executable) {
    plan.program = *starting_executable;
  } else {
    return std::nullopt;
  }
  if (env.args.size() > 1) plan.args.assign(env.args.begin() + 1, env.args.end());
  return plan;
}

bool start_detached(const RestartPlan& plan) {
  // argv[0] is the program path itself, as a shell would pass it.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(plan.program.c_str()));
  for (const auto& a : plan.args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  ChildSpawnSetup setup;
  pid_t pid = 0;
  int rc = posix_spawn(&pid, plan.program.c_str(), setup.actions(), setup.attributes(), argv.data(), environ);
  return rc == 0;
}

void end_process(int status) {
  std::fflush(nullptr);
  _exit(status);
}

void finish_process(AppManager& manager) {
  manager.run_exit_cleanups();
  manager.install_guard().close_and_wait();
  if (manager.restart_on_exit.load()) {
    LaunchEnv env;
    if (auto stored = manager.state().get<LaunchEnv>()) env = *stored;
    if (auto plan = plan_restart(env, prelude::starting_executable())) start_detached(*plan);
  }
  end_process(0);
}

}  // namespace zarvo
