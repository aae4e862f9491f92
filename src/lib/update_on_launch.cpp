// The update at every start: check, download and verify, install, announce.
// Every failure ends the task silently.
#include <malloc.h>

#include <exception>
#include <string>

#include <nlohmann/json.hpp>

#include "shell/core/app_manager.hpp"
#include "src/lib/lib.hpp"
#include "updater/update_checker.hpp"
#include "updater/update_download.hpp"
#include "updater/update_install.hpp"

namespace ferrowind {
namespace {

// Runs on the run time's pool for blocking work: the waits for the network
// and the file work then hold no worker that page calls need.
void check_download_install(const zarvo::ShellHandle& app) {
  auto checker = zarvo::make_update_checker(app);
  if (!checker) return;
  auto offered = zarvo::check_for_update(*checker);
  if (!offered || !*offered) return;
  const zarvo::UpdateCandidate& candidate = **offered;
  const std::string version = candidate.version;

  auto package = zarvo::download_update(candidate, checker->abort, checker->env);
  if (!package) return;
  auto installed = zarvo::install_update(candidate, package->bytes(), &app.manager().install_guard());
  package->release();
  if (!installed) return;
  (void)app.emit_event("update-ready", nlohmann::json(version));
}

}  // namespace

void update_on_launch(zarvo::ShellHandle app) {
  app.spawn_blocking([app] {
    try {
      check_download_install(app);
    } catch (...) {
      // Silent by design: the shell goes on as it is.
    }
    // The check's TLS session and trust store are freed by now, but the
    // allocator keeps their pages in this thread's arena for the whole run.
    malloc_trim(0);
  });
}

}  // namespace ferrowind
