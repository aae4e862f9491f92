// The generated builder of the built-in application context.
#pragma once

#include "shell/core/shell_context.hpp"

namespace ferrowind {

// Runs on the context-creation thread.  Returns no error: a parse failure
// writes its report and ends the thread abnormally.
zarvo::ShellContext build_shell_context(zarvo::AssetTable assets);

}  // namespace ferrowind
