/*
 * Ends the process and, when a restart was asked for, starts the program again first.
 * finish_process runs the exit cleanups and waits for the install guard to close before it plans
 * and spawns the new process, so the two do not overlap in that work. The plan comes from the
 * stored launch environment, or from a default one when none is stored.
 */
#include "shell/restart.hpp"

#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <cstdio>

#include "shell/app_manager.hpp"
#include "shell/process_prelude.hpp"

extern char** environ;

namespace zarvo {

std::optional<RestartPlan> plan_restart(const LaunchEnv& env,
                                        const std::expected<std::string, std::string>& starting_executable) {
  RestartPlan plan;
  // The AppImage file wins, because the executable inside it lies in a mount that goes away with
  // this process.
  if (env.appimage) {
    plan.program = *env.appimage;
  } else if (starting_executable) {
    plan.program = *starting_executable;
  } else {
    return std::nullopt;
  }
  // args[0] is the program name, so {app, --tray} carries over {--tray}; an empty list carries
  // over nothing.
  if (env.args.size() > 1) plan.args.assign(env.args.begin() + 1, env.args.end());
  return plan;
}

bool start_detached(const RestartPlan& plan) {
  // argv[0] is the program path itself, as a shell would pass it.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(plan.program.c_str()));
  for (const auto& a : plan.args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // Ignored signals and the blocked mask survive exec, so both are reset or the new process would
  // inherit them.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  // Only the three standard streams are passed on.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);

  pid_t pid = 0;
  int rc = posix_spawn(&pid, plan.program.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  return rc == 0;
}

void end_process(int status) {
  // _exit skips atexit handlers and static destructors, so buffered output must be flushed here or
  // it is lost.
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
