// The programs tried, in order, to open one URL or file with the desktop's
// programs, and the test for a Windows Subsystem for Linux that puts
// PowerShell first.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zarvo {

// One program to start: looked up on PATH, with its arguments (argv[0] is
// the program name) and variables added to the inherited environment.
struct LaunchStep {
  std::string program;
  std::vector<std::string> args;
  std::vector<std::pair<std::string, std::string>> env;
  bool operator==(const LaunchStep&) const = default;
};

// The variable that carries the target to PowerShell, so that the target is
// never part of the command text PowerShell parses.
inline constexpr std::string_view powershell_target_variable = "OPENER_TARGET";

// What the kernel and the container markers say.  Texts absent: the file
// could not be read.
struct KernelFacts {
  std::optional<std::string> osrelease;  // /proc/sys/kernel/osrelease
  std::optional<std::string> version;    // /proc/version
  bool dockerenv = false;                // /.dockerenv exists
  std::optional<std::string> cgroup;     // /proc/self/cgroup
};

struct WindowsSubsystem {
  bool detected = false;
  std::optional<std::string> distro;  // WSL_DISTRO_NAME, for translated paths
};

bool is_windows_subsystem(const KernelFacts& facts);

// This process's answer, determined on first use.
const WindowsSubsystem& windows_subsystem();

// An absolute path in the form Windows programs read; other targets as given.
std::string windows_target(std::string_view target, const std::optional<std::string>& distro);

std::vector<LaunchStep> launch_plan(std::string_view target, const WindowsSubsystem& subsystem);

}  // namespace zarvo
