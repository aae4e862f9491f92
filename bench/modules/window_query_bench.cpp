// A window query's round trip: from the main thread to a worker task, to the
// main thread for the cached state and back, against the same answer given
// by a command that runs on the main thread.  Each iteration starts on the
// bench thread, hands the call to the main thread (a GLib loop of its own)
// and waits for the answer, so both include that first hop.
#include <benchmark/benchmark.h>

#include <future>
#include <memory>
#include <thread>

#include <glib.h>

#include "modules/window_module.hpp"
#include "shell/core/app_manager.hpp"
#include "shell/core/command_module.hpp"
#include "shell/core/event_loop.hpp"

namespace zarvo {
namespace {

class QuietView : public WebviewHandle {
 public:
  const std::string& label() const override { return label_; }
  const std::string& window_label() const override { return label_; }
  void eval(std::string) override {}
  std::uint64_t document() const override { return 1; }
  void eval_in_document(std::uint64_t, std::string) override {}
  std::string current_url() const override { return "https://app.example/"; }
  bool alive() const override { return true; }

 private:
  std::string label_ = "main";
};

// The application with its main thread serving the default main context.
class MainThread {
 public:
  MainThread() {
    std::promise<std::thread::id> started;
    auto id = started.get_future();
    thread_ = std::thread([this, &started] {
      g_main_context_acquire(nullptr);
      loop_ = g_main_loop_new(nullptr, FALSE);
      started.set_value(std::this_thread::get_id());
      g_main_loop_run(loop_);
      g_main_loop_unref(loop_);
      g_main_context_release(nullptr);
    });
    ShellContext context;
    context.permission_table = std::make_unique<PermissionTable>();
    auto manager = std::make_shared<AppManager>(std::move(context), "key", "");
    app = std::make_unique<ShellHandle>(manager, std::make_shared<EventLoopProxy>(),
                                        std::make_shared<MainThreadRecord>(MainThreadRecord{id.get()}));
    manager->windows().insert("main", std::make_shared<WindowHandle>("main"));
    manager->webviews().insert("main", view);
  }
  ~MainThread() {
    g_main_loop_quit(loop_);
    thread_.join();
  }

  // One call handed to the entry on the main thread; waits for its answer.
  void call(Module& entry, const char* command) {
    std::promise<void> answered;
    auto done = answered.get_future();
    ModuleCall call{view, command, nlohmann::json::object(), {}, std::nullopt,
                    std::make_shared<ReplySlot>([&answered](BridgeReply) { answered.set_value(); })};
    app->send_to_main([&] { entry.handle(*app, call); });
    done.wait();
  }

  std::unique_ptr<ShellHandle> app;
  std::shared_ptr<QuietView> view = std::make_shared<QuietView>();

 private:
  std::thread thread_;
  GMainLoop* loop_ = nullptr;
};

void BM_QueryOnTheMainThread(benchmark::State& state) {
  MainThread main;
  CommandModule direct("window", CommandTable({{"is_maximized", RunsOn::main_thread, [](const CommandCall& c) -> CommandResult {
                                                  auto window = c.app.manager().windows().find("main");
                                                  return nlohmann::ordered_json(window->state().get().maximized);
                                                }}}));
  for (auto _ : state) main.call(direct, "is_maximized");
}

void BM_QueryFromAWorker(benchmark::State& state) {
  MainThread main;
  auto module = make_window_module();
  for (auto _ : state) main.call(*module, "is_maximized");
}

BENCHMARK(BM_QueryOnTheMainThread)->UseRealTime();
BENCHMARK(BM_QueryFromAWorker)->UseRealTime();

}  // namespace
}  // namespace zarvo

BENCHMARK_MAIN();
