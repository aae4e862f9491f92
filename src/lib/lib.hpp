// The shell's own start-up code.
#pragma once

#include <expected>
#include <string>

#include "shell/app_builder.hpp"
#include "shell/core/shell_handle.hpp"

namespace ferrowind {

[[noreturn]] void run();
std::expected<void, std::string> setup_hook(zarvo::ShellApp& app);
// The background task handed to the asynchronous run time by setup_hook.
void update_on_launch(zarvo::ShellHandle app);

}  // namespace ferrowind
