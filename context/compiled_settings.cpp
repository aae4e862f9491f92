// The context of this executable: the builder with the settings compiled in.
#include "context/build_shell_context.hpp"
#include "context/builtin_settings.hpp"
#include "context/shell_context_builder.hpp"

namespace ferrowind {

ContextSettings compiled_settings() {
  return {builtin_settings::origin, builtin_settings::update_pubkey, builtin_settings::author};
}

zarvo::ShellContext build_shell_context(zarvo::AssetTable assets) {
  return build_shell_context_with(std::move(assets), compiled_settings());
}

}  // namespace ferrowind
