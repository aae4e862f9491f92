// Starting the program again at the end of a run.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace zarvo {

struct LaunchEnv;
class AppManager;

struct RestartPlan {
  std::string program;
  std::vector<std::string> args;  // without the program name
  bool operator==(const RestartPlan&) const = default;
};

// "APPIMAGE" when present, else the executable resolved at start; nothing
// when neither is known.  The arguments are the launch arguments without the
// first.
std::optional<RestartPlan> plan_restart(const LaunchEnv& env,
                                        const std::expected<std::string, std::string>& starting_executable);

// Starts the program from an argument vector (no shell), inheriting the
// environment, working directory and standard streams; not waited for.
// False when it could not be started.
bool start_detached(const RestartPlan& plan);

// The end of a run: the exit clean-ups, then the wait for a file replacement
// under way, then (when restart_on_exit is set) the new process, then status
// 0 without running static destructors.
[[noreturn]] void finish_process(AppManager& manager);

// Flushes stdio and ends the process without static destructors (other
// threads may still run).
[[noreturn]] void end_process(int status);

}  // namespace zarvo
