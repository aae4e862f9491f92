/*
 * Drives the process plugin and the shell handle against a real manager and event loop proxy, with
 * no window or page. Harness joins them: a command goes to the plugin, the answer comes back
 * through a reply slot during the call, and exit requests are recorded once the default main
 * context is pumped. A test must therefore drain the loop before it looks at the exit codes. The
 * handle tests use the same harness to run closures from a worker on the thread that built it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "plugins/plugin_factories.hpp"
#include "shell/app_manager.hpp"
#include "shell/event_loop.hpp"
#include "shell/shell_handle.hpp"

namespace zarvo {
namespace {

struct Harness {
  // Members are initialised in declaration order, so manager and loop must stay declared above
  // handle, which is built from them. The thread that constructs the harness is recorded as the
  // main thread.
  Harness()
      : manager(std::make_shared<AppManager>(ShellContext{}, "key", "script")),
        loop(std::make_shared<EventLoopProxy>()),
        handle(manager, loop, std::make_shared<MainThreadRecord>(MainThreadRecord{std::this_thread::get_id()})) {
    manager->state().manage(std::make_shared<LaunchEnv>());
    // The handler keeps this pointer, so a Harness must stay where it was built and not be copied
    // or moved.
    loop->set_exit_handler([this](int code) { exit_codes.push_back(code); });
  }
  // One call; the answer's JSON text, or "(none)".
  std::pair<bool, std::string> call(const std::string& command, nlohmann::json body = nlohmann::json::object()) {
    // The reply slot writes to this local by reference, so only an answer given before handle()
    // returns can be seen. "(none)" is not JSON and so cannot be mistaken for a real answer.
    std::string answer = "(none)";
    ModuleCall c{nullptr, command, body, {}, std::nullopt,
                 std::make_shared<ReplySlot>([&](BridgeReply r) { answer = r.json; })};
    bool handled = plugin->handle(handle, c);
    return {handled, answer};
  }
  void drain() {
    // The passes do not block, so draining also ends when nothing is queued.
    for (int i = 0; i < 100; ++i) g_main_context_iteration(nullptr, FALSE);
  }
  std::shared_ptr<Module> plugin = make_process_plugin();
  std::shared_ptr<AppManager> manager;
  std::shared_ptr<EventLoopProxy> loop;
  ShellHandle handle;
  std::vector<int> exit_codes;
};

TEST(ProcessPlugin, RestartSetsTheFlagAsksTheLoopToEndAndAnswersNull) {
  Harness h;
  EXPECT_EQ(h.plugin->name(), "process");
  auto [handled, answer] = h.call("restart");
  EXPECT_TRUE(handled);
  EXPECT_EQ(answer, "null");
  EXPECT_TRUE(h.manager->restart_on_exit.load());
  h.drain();
  EXPECT_EQ(h.exit_codes, std::vector<int>{restart_exit_code});
}

TEST(ProcessPlugin, ExitSendsItsCodeAndChecksItsArgument) {
  Harness h;
  auto [handled, answer] = h.call("exit", {{"code", 3}});
  EXPECT_TRUE(handled);
  EXPECT_EQ(answer, "null");
  h.drain();
  EXPECT_EQ(h.exit_codes, std::vector<int>{3});
  EXPECT_FALSE(h.manager->restart_on_exit.load());

  auto missing = h.call("exit");
  EXPECT_TRUE(missing.first);
  // The command is still the plugin's own, so it counts as handled. The error is a JSON string,
  // hence the quotes within the text.
  EXPECT_EQ(missing.second, "\"invalid args `code` for command `exit`: command exit missing required key code\"");
  h.drain();
  // Still the one code from the first call: the rejected command queued no exit.
  EXPECT_EQ(h.exit_codes.size(), 1u);
}

TEST(ProcessPlugin, OtherCommandsAreNotItsOwn) {
  Harness h;
  EXPECT_EQ(h.call("relaunch"), std::make_pair(false, std::string("(none)")));
  EXPECT_FALSE(h.manager->restart_on_exit.load());
}

}  // namespace
}  // namespace zarvo

namespace zarvo {
namespace {

TEST(ShellHandle, RunOnMainFromAWorkerWaitsForTheMainThread) {
  Harness h;
  // The outer optional tells whether the worker stored anything; the inner one is what run_on_main
  // gave back, empty if the closure could not run.
  std::optional<std::optional<int>> got;
  std::atomic<bool> done{false};
  std::thread worker([&] {
    got = h.handle.run_on_main([] { return 41 + 1; });
    done = true;
  });
  // This thread is the main thread of the handle: serve the loop until the
  // worker has its answer.
  for (int i = 0; i < 100000 && !done; ++i) g_main_context_iteration(nullptr, FALSE);
  worker.join();
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(*got, std::optional<int>(42));
  // On the main thread itself it runs at once.
  EXPECT_EQ(h.handle.run_on_main([] { return 7; }), std::optional<int>(7));
}

TEST(ShellHandle, RunOnMainAfterTheLoopEndedGivesNothing) {
  Harness h;
  h.loop->close();
  // Starts with a value, so the empty result checked below can only come from the call.
  std::optional<int> got = 1;
  std::thread([&] { got = h.handle.run_on_main([] { return 5; }); }).join();
  EXPECT_EQ(got, std::nullopt);
}

}  // namespace
}  // namespace zarvo
