// Starting a program detached from the shell: in a session of its own,
// re-parented away, its standard streams on the null device and no other
// descriptor of ours.  The start counts as done once the program could be
// executed; it is never waited for.
#pragma once

#include <expected>
#include <string>

#include "plugins/launch_plan.hpp"

namespace zarvo {

// Safe from any thread: between fork and exec only async-signal-safe calls
// run.  The error is the operating system's text for why the program could
// not be executed, or "argument contains a NUL character".
std::expected<void, std::string> start_detached(const LaunchStep& step);

// The steps in order until one starts; else the last one's error.
std::expected<void, std::string> run_launch_plan(const std::vector<LaunchStep>& plan);

}  // namespace zarvo
