#include "shell/app_builder.hpp"

#include <cstdio>
#include <cstdlib>
#include <set>

#include "bridge/bridge_key.hpp"
#include "bridge/bridge_scripts.hpp"
#include "bridge/channel_module.hpp"
#include "modules/builtin_modules.hpp"
#include "shell/base/callback_guard.hpp"
#include "shell/core/app_manager.hpp"
#include "shell/core/event_loop.hpp"
#include "shell/core/process_prelude.hpp"
#include "shell/core/restart.hpp"
#include "shell/main_window.hpp"

namespace zarvo {

namespace {

[[noreturn]] void fatal(const std::string& report) {
  std::fprintf(stderr, "%s\n", report.c_str());
  end_process(101);
}

// An unset variable gives nullopt, an empty one an empty string. The value is copied because a
// later change to the environment may invalidate the pointer from getenv.
std::optional<std::string> env_value(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::optional<std::string>(v) : std::nullopt;
}

std::string setup_failure(const Module& entry, const std::string& error) {
  return "failed to initialize plugin `" + std::string(entry.name()) + "`: " + error;
}

// An entry's set-up; an exception counts as its failure.
std::expected<void, std::string> run_setup(Module& entry, ShellHandle& handle, const nlohmann::json& settings) {
  try {
    if (auto ok = entry.setup(handle, settings); !ok) return std::unexpected(setup_failure(entry, ok.error()));
    return {};
  } catch (const std::exception& e) {
    return std::unexpected(setup_failure(entry, e.what()));
  } catch (...) {
    return std::unexpected(setup_failure(entry, "the set-up failed"));
  }
}

// The start of the run, on the main thread: its failures end the process
// (status 101) whatever they are, an exception included.
std::expected<void, std::string> start_run(auto&& body) {
  try {
    return body();
  } catch (const std::exception& e) {
    return std::unexpected(std::string(e.what()));
  } catch (...) {
    return std::unexpected(std::string("the start of the run failed"));
  }
}

// Under the registry lock: set up, and append only on success.
std::expected<void, std::string> register_set_up(PluginRegistry& registry, ShellHandle& handle,
                                                 const std::shared_ptr<Module>& entry) {
  return registry.with_entries([&](auto&) -> std::expected<void, std::string> {
    if (auto ok = run_setup(*entry, handle, nlohmann::json(nullptr)); !ok) return ok;
    registry.add(entry);
    return {};
  });
}

}  // namespace

struct ShellApp::State {
  std::shared_ptr<AppManager> manager;
  std::unique_ptr<EventLoop> loop;
  std::shared_ptr<MainThreadRecord> main_thread;
  ShellHandle handle;
  SetupHook setup_hook;
  bool started = false;  // the run's first event has come

  void hand_to_registry(const RunEvent& event) {
    manager->plugins().with_entries([&](auto& entries) {
      for (auto& entry : entries) guarded("a run-event hook failed", [&] { entry->on_run_event(handle, event); });
    });
  }
};

AppBuilder AppBuilder::default_builder() {
  prelude::ensure_run();
  AppBuilder builder;
  auto key = generate_bridge_key();
  if (!key) fatal("failed to draw the bridge key: " + key.error());
  builder.bridge_key_ = std::move(*key);
  // The script is rendered from the same key that build passes to the manager, so the two must be
  // replaced together.
  builder.transport_script_ = render_transport_script(builder.bridge_key_);
  builder.setup_hook_ = [](ShellApp&) -> std::expected<void, std::string> { return {}; };
  return builder;
}

AppBuilder& AppBuilder::plugin(std::shared_ptr<Module> entry) {
  // A plug-in whose name is already present replaces the earlier one and moves to the end: adding
  // A, B and then a new A leaves B, A. The entry must not be null.
  std::erase_if(plugins_, [&](const auto& e) { return e->name() == entry->name(); });
  plugins_.push_back(std::move(entry));
  return *this;
}

AppBuilder& AppBuilder::setup(SetupHook hook) {
  setup_hook_ = std::move(hook);
  return *this;
}

std::expected<ShellApp, std::string> AppBuilder::build(ShellContext context) && {
  auto manager = std::make_shared<AppManager>(std::move(context), std::move(bridge_key_), std::move(transport_script_));
  // Plug-ins are only registered here; their set-up waits for the last pass, when the built-in
  // modules, the managed state and the channel module are in place.
  for (auto& entry : plugins_) manager->plugins().add(entry);

  auto loop = EventLoop::create();
  if (!loop) fatal(loop.error());

  auto main_thread = std::make_shared<MainThreadRecord>(MainThreadRecord{std::this_thread::get_id()});
  ShellHandle handle(manager, (*loop)->proxy(), main_thread);

  // Built-in modules and the channel module are set up as they are
  // registered; the pass below leaves them alone.
  std::set<const Module*> already_set_up;
  auto builtins = make_builtin_modules();
  for (auto& module : builtins) {
    if (auto ok = register_set_up(manager->plugins(), handle, module); !ok) return std::unexpected(ok.error());
    // The address serves as the key; builtins keeps the modules alive until build returns, so it
    // cannot be reused by another entry.
    already_set_up.insert(module.get());
  }

  LaunchEnv launch{prelude::process_args(), env_value("APPIMAGE"), env_value("APPDIR")};
  manager->state().manage(std::make_shared<LaunchEnv>(std::move(launch)));
  manager->state().manage(std::make_shared<ScopeRecord>());
  manager->state().manage(make_channel_queue());

  auto channel = make_channel_module();
  if (auto ok = register_set_up(manager->plugins(), handle, channel); !ok) return std::unexpected(ok.error());
  already_set_up.insert(channel.get());

  auto init = manager->plugins().with_entries([&](auto& entries) -> std::expected<void, std::string> {
    const auto& settings = manager->config().plugin_settings;
    for (auto& entry : entries) {
      if (already_set_up.contains(entry.get())) continue;
      auto it = settings.find(std::string(entry->name()));
      // A plug-in without configured settings gets null, the same value the built-in modules get.
      const nlohmann::json value = it == settings.end() ? nlohmann::json(nullptr) : it->second;
      // The first failure ends the pass and becomes build's error, so later entries are not set
      // up.
      if (auto ok = run_setup(*entry, handle, value); !ok) return ok;
    }
    return {};
  });
  if (!init) return std::unexpected(init.error());

  auto state = std::make_unique<ShellApp::State>(
      ShellApp::State{manager, std::move(*loop), main_thread, handle, std::move(setup_hook_), false});
  return ShellApp(std::move(state));
}

// The special members are defined here because unique_ptr needs the complete State to destroy it.
// A moved-from ShellApp holds no state, so handle and run must not be called on it.
ShellApp::ShellApp(std::unique_ptr<State> state) : state_(std::move(state)) {}
ShellApp::ShellApp(ShellApp&&) noexcept = default;
ShellApp& ShellApp::operator=(ShellApp&&) noexcept = default;
ShellApp::~ShellApp() = default;

ShellHandle& ShellApp::handle() { return state_->handle; }

void ShellApp::run() && {
  State& s = *state_;
  s.main_thread->id = std::this_thread::get_id();
  s.loop->proxy()->set_run_event_sink([&s](const RunEvent& event) { s.hand_to_registry(event); });

  // The first event of the run: the configured windows, then the start-up
  // hook.  It runs from the main-thread queue, which would swallow an
  // exception and leave the run going without a window.
  auto ready = [this, &s] {
    if (s.started) return;
    s.started = true;
    auto started = start_run([&]() -> std::expected<void, std::string> {
      GtkApplication* gtk_app = s.loop->gtk_application();
      for (const auto& spec : s.manager->config().windows) {
        if (!spec.create) continue;
        if (auto made = create_configured_window(s.handle, gtk_app, spec); !made) return made;
      }
      // The embedded assets need no set-up.
      if (auto hook = std::move(s.setup_hook)) {
        s.setup_hook = nullptr;
        return hook(*this);
      }
      return {};
    });
    if (!started) fatal("Failed to setup app: " + started.error());
    s.hand_to_registry(RunEvent{RunEventKind::ready, {}, {}});
  };
  auto exit_requested = [&s](int code) {
    s.hand_to_registry(RunEvent{RunEventKind::exit_requested, {}, {}, static_cast<std::uint32_t>(code)});
  };

  // The loop's exit code never becomes the process status.
  (void)s.loop->run(ready, exit_requested);
  s.hand_to_registry(RunEvent{RunEventKind::exit, {}, {}});
  finish_process(*s.manager);
}

}  // namespace zarvo
