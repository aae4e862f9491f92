// The context builder with its settings as a parameter, so that tests can
// build contexts for other origins; build_shell_context() passes the
// compiled-in settings.
#pragma once

#include <exception>
#include <string>
#include <string_view>

#include "shell/core/shell_context.hpp"

namespace ferrowind {

// The name of the thread that builds the context; the system shows only its
// first 15 bytes.
inline constexpr std::string_view context_thread_name = "generated zarvo context creation";

struct ContextSettings {
  std::string_view origin;         // https origin, no trailing "/"
  std::string_view update_pubkey;  // Base64 minisign public-key file
  std::string_view author;
};

// Thrown once the builder has written its report to standard error: it ends
// the context-creation thread abnormally.  Every part built so far has been
// released (in reverse order) by the time it reaches the thread's edge.
class ContextBuildPanic : public std::exception {
 public:
  explicit ContextBuildPanic(std::string report) : report_(std::move(report)) {}
  const char* what() const noexcept override { return report_.c_str(); }

 private:
  std::string report_;
};

zarvo::ShellContext build_shell_context_with(zarvo::AssetTable assets,
                                             const ContextSettings& settings);

// The settings of this executable (its generated settings source).
ContextSettings compiled_settings();

}  // namespace ferrowind
