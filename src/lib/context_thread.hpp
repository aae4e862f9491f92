// The context-creation thread: builds the ShellContext on a thread of its own
// with a large stack and hands it back when joined.
#pragma once

#include <expected>
#include <string>

#include "shell/core/shell_context.hpp"

namespace ferrowind {

// 8 MiB, for the builder's deep, straight-line body.
inline constexpr std::size_t context_thread_stack_size = 8 * 1024 * 1024;

enum class ContextThreadFailure {
  not_started,  // the error text is "unable to create thread ..."
  panicked,     // the builder wrote its report; the text is run's line
};

struct ContextThreadError {
  ContextThreadFailure kind;
  std::string message;
};

// Runs build_shell_context(assets) on the named thread and waits for it.
std::expected<zarvo::ShellContext, ContextThreadError> build_context_on_thread(
    zarvo::AssetTable assets);

}  // namespace ferrowind
