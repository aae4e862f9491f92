/*
 * Calls the process plug-in through the module rig and checks both its JSON answer and the exit
 * code that reaches the event loop. Exit codes are read only after drain has served the loop,
 * since the handler that collects them runs from there. Each test makes its own Harness, so the
 * restart flag and the codes start fresh.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "plugins/plugin_factories.hpp"
#include "shell/core/app_manager.hpp"
#include "shell/core/event_loop.hpp"
#include "shell/core/shell_handle.hpp"
#include "tests/support/module_rig.hpp"

namespace zarvo {
namespace {

// The references name members of rig, so rig must be declared before them. The exit handler
// captures this, so a Harness has to stay where it was made.
struct Harness {
  Harness() {
    manager->state().manage(std::make_shared<LaunchEnv>());
    loop->set_exit_handler([this](int code) { exit_codes.push_back(code); });
  }
  // One call; the answer's JSON text, or "(none)" when the plug-in does not
  // handle it.
  std::pair<bool, std::string> call(const std::string& command, nlohmann::json body = nlohmann::json::object()) {
    auto answer = rig.call(*plugin, nullptr, command, std::move(body));
    return {answer.has_value(), answer ? answer->json : "(none)"};
  }
  void drain() { rig.serve_main_for(std::chrono::milliseconds(50)); }
  std::shared_ptr<Module> plugin = make_process_plugin();
  test_rig::ModuleRig rig;
  std::shared_ptr<AppManager>& manager = rig.manager;
  std::shared_ptr<EventLoopProxy>& loop = rig.loop;
  ShellHandle& handle = rig.app;
  std::vector<int> exit_codes;
};

TEST(ProcessPlugin, RestartSetsTheFlagAsksTheLoopToEndAndAnswersNull) {
  Harness h;
  EXPECT_EQ(h.plugin->name(), "process");
  auto [handled, answer] = h.call("restart");
  EXPECT_TRUE(handled);
  EXPECT_EQ(answer, "null");
  // Checked before the drain: the flag is already up when the call returns.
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
  // A bad argument still counts as handled; the error is the answer, as a JSON string.
  EXPECT_TRUE(missing.first);
  EXPECT_EQ(missing.second, "\"invalid args `code` for command `exit`: command exit missing required key code\"");
  h.drain();
  // Still the one code from the first call, so the refused call asked for no exit.
  EXPECT_EQ(h.exit_codes.size(), 1u);
}

TEST(ProcessPlugin, OtherCommandsAreNotItsOwn) {
  Harness h;
  EXPECT_EQ(h.call("relaunch"), std::make_pair(false, std::string("(none)")));
  EXPECT_FALSE(h.manager->restart_on_exit.load());
}

}  // namespace
}  // namespace zarvo
