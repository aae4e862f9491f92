// What the process settles before main: the three standard streams open,
// SIGPIPE ignored (children get the default back), the trust-store variables
// set when unset, the argument list kept and the canonical path of the
// running executable resolved once.
#pragma once

#include <expected>
#include <string>
#include <vector>

namespace zarvo::prelude {

// Runs the prelude if the static initializer has not (idempotent).  Linking
// anything from this file also links the initializer, which runs before main.
void ensure_run();

// The argument list as the process received it (program name first).
const std::vector<std::string>& process_args();

// The canonical path of the running executable, every link followed, as it
// was at start; the error text when it could not be determined.
const std::expected<std::string, std::string>& starting_executable();

// For a forked child before exec: give SIGPIPE its default handling back.
// Async-signal-safe.
void restore_child_signals() noexcept;

}  // namespace zarvo::prelude
