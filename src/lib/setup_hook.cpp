// The start-up hook: runs once on the main thread after the windows exist.
#include "src/lib/lib.hpp"

namespace ferrowind {

std::expected<void, std::string> setup_hook(zarvo::ShellApp& app) {
  zarvo::ShellHandle handle = app.handle();
  // Fire and forget: nothing waits for the check or reads its outcome.
  app.handle().spawn([handle = std::move(handle)] { update_on_launch(handle); });
  return {};
}

}  // namespace ferrowind
