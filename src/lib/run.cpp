// The start of the program: plug-ins, start-up hook, the built-in context on
// its own thread, then the application's build and run.  Every failure here
// ends the process with status 101.
#include <cstdio>
#include <string_view>

#include "plugins/plugin_factories.hpp"
#include "shell/core/restart.hpp"
#include "src/lib/context_thread.hpp"
#include "src/lib/lib.hpp"
#include "updater/updater_plugin.hpp"

namespace ferrowind {
namespace {

[[noreturn]] void fail(std::string_view message) {
  std::fprintf(stderr, "%.*s\n", int(message.size()), message.data());
  zarvo::end_process(101);
}

}  // namespace

void run() {
  auto builder = zarvo::AppBuilder::default_builder();
  builder.plugin(zarvo::make_clipboard_manager_plugin())
      .plugin(zarvo::make_opener_plugin(/*open_links=*/true))
      .plugin(zarvo::make_notification_plugin())
      .plugin(zarvo::make_process_plugin())
      .plugin(zarvo::make_updater_plugin());
  builder.setup(setup_hook);

  zarvo::AssetTable assets;  // the front end is remote: nothing embedded
  auto context = build_context_on_thread(std::move(assets));
  if (!context) fail(context.error().message);

  auto app = std::move(builder).build(std::move(*context));
  if (!app) fail("error while running Ferrowind desktop: " + app.error());
  std::move(*app).run();
}

}  // namespace ferrowind
