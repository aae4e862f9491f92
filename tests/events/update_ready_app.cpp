// A program on the framework layer with the shell's built-in context: once
// its page says (by emitting "page-listening") that it listens for
// "update-ready", a worker of the asynchronous run time emits "update-ready"
// with a version text through the ShellHandle, as the update task does.
#include <cstdio>
#include <expected>
#include <string>

#include "bridge/events/event_target.hpp"
#include "bridge/events/listener_registry.hpp"
#include "context/build_shell_context.hpp"
#include "shell/app_builder.hpp"
#include "shell/core/app_manager.hpp"
#include "shell/core/restart.hpp"
#include "shell/core/shell_handle.hpp"

int main() {
  auto builder = zarvo::AppBuilder::default_builder();
  builder.setup([](zarvo::ShellApp& app) -> std::expected<void, std::string> {
    zarvo::ShellHandle handle = app.handle();
    handle.manager().listeners().listen_native(
        "page-listening", zarvo::ListenerTarget::any(), [handle](std::uint32_t, const std::string&) {
          handle.spawn([handle] { (void)handle.emit_event("update-ready", "0.2.0"); });
        });
    return {};
  });
  auto app = std::move(builder).build(ferrowind::build_shell_context(zarvo::AssetTable{}));
  if (!app) {
    std::fprintf(stderr, "error while running the test program: %s\n", app.error().c_str());
    zarvo::end_process(101);  // listener threads are live: no static destructors
  }
  std::move(*app).run();
}
