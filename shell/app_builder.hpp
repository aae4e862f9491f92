// Building and running an application from a ShellContext.
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/core/module.hpp"
#include "shell/core/shell_context.hpp"
#include "shell/core/shell_handle.hpp"

namespace zarvo {

class ShellApp;

using SetupHook = std::function<std::expected<void, std::string>(ShellApp&)>;

class AppBuilder {
 public:
  // Draws the run's BridgeKey (16 random bytes, Z85) and renders the bridge's
  // transport script with it.  A failed random source is fatal (status 101).
  static AppBuilder default_builder();

  // Same name replaced, new entry appended.
  AppBuilder& plugin(std::shared_ptr<Module> entry);
  AppBuilder& setup(SetupHook hook);

  // Main thread.  Creates the manager, the GTK event loop, the built-in
  // modules and the managed state, then initialises every registry entry.
  // Error texts are those printed after "error while running ...: ".  A
  // failure to create the event loop ("Failed to initialize gtk backend!: ...",
  // or a thread other than the main thread) is reported here and ends the
  // process with status 101.
  std::expected<ShellApp, std::string> build(ShellContext context) &&;

 private:
  AppBuilder() = default;
  std::string bridge_key_;
  std::string transport_script_;
  std::vector<std::shared_ptr<Module>> plugins_;
  SetupHook setup_hook_;
};

class ShellApp {
 public:
  ShellApp(ShellApp&&) noexcept;
  ShellApp& operator=(ShellApp&&) noexcept;
  ~ShellApp();

  ShellHandle& handle();

  // Runs the event loop; the process ends inside (status 0, or 101 when the
  // start fails: a configured window cannot be made or the start-up hook
  // fails, with "Failed to setup app: ...").
  [[noreturn]] void run() &&;

 private:
  friend class AppBuilder;
  struct State;
  explicit ShellApp(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace zarvo
