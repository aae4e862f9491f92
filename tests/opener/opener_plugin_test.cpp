// The opener plug-in on the module kit, without a window: its commands'
// arguments, refusals and errors as the page receives them, and its page
// script.  PATH is an empty folder, so a call that wrongly got past the
// scope would answer a start error instead of the refusal.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "plugins/plugin_factories.hpp"
#include "tests/support/module_rig.hpp"

namespace zarvo {
namespace {

using test_rig::Answer;

ShellContext opener_context() {
  ResolvedPermissions resolved;
  resolved.plugin_scopes.emplace(
      "opener", ScopeRules{{{{"url", "mailto:*"}}, {{"url", "tel:*"}}, {{"url", "http://*"}}, {{"url", "https://*"}}},
                           {}});
  ShellContext context = test_rig::test_context();
  context.permission_table = std::make_unique<PermissionTable>(PermissionCatalogs{}, std::move(resolved));
  return context;
}

struct OpenerFixture : ::testing::Test {
  void SetUp() override {
    char name[] = "/tmp/opener-empty-path-XXXXXX";
    empty_path = ::mkdtemp(name);
    if (const char* p = std::getenv("PATH")) saved_path = p;
    ::setenv("PATH", empty_path.c_str(), 1);
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    ::unsetenv("XDG_RUNTIME_DIR");
  }
  void TearDown() override {
    ::setenv("PATH", saved_path.c_str(), 1);
    std::filesystem::remove_all(empty_path);
  }
  Answer call(const std::string& command, const nlohmann::json& body) {
    auto answer = rig.call(*plugin, view, command, body);
    return answer.value_or(Answer{BridgeReply::Kind::error, "(not handled)"});
  }
  std::string empty_path, saved_path;
  std::shared_ptr<Module> plugin = make_opener_plugin(true);
  test_rig::ModuleRig rig{opener_context()};
  WebviewRef view = rig.add_view("main", "main");
};

TEST_F(OpenerFixture, OpenUrlAnswers) {
  struct Case {
    nlohmann::json body;
    Answer expected;
  } cases[] = {
      {{{"url", "HTTPS://example.com/"}}, Answer::error("Not allowed to open url HTTPS://example.com/")},
      {{{"url", "file:///etc/passwd"}}, Answer::error("Not allowed to open url file:///etc/passwd")},
      {{{"url", "https://example.com/"}, {"with", "firefox"}},
       Answer::error("Not allowed to open url https://example.com/ with firefox")},
      // Admitted: the launch plan runs, and with no launcher at all the
      // last start error (kde-open's) is the answer.
      {{{"url", "https://example.com/"}}, Answer::error("No such file or directory")},
      {{{"url", "https://example.com/"}, {"with", nullptr}}, Answer::error("No such file or directory")},
      {nlohmann::json::object(),
       Answer::error("invalid args `url` for command `open_url`: command open_url missing required key url")},
      {{{"url", 5}}, Answer::error("invalid args `url` for command `open_url`: invalid type: integer `5`, expected a string")},
  };
  for (const auto& c : cases) EXPECT_EQ(call("open_url", c.body), c.expected) << c.body.dump();
}

TEST_F(OpenerFixture, RevealResolvesEveryPathBeforeAnyBusCall) {
  const std::string missing = empty_path + "/missing";
  // No session bus is set: a path error proves no connection was tried first.
  EXPECT_EQ(call("reveal_item_in_dir", {{"paths", {empty_path, missing}}}),
            Answer::error("No such file or directory"));
  EXPECT_EQ(call("reveal_item_in_dir", {{"paths", {empty_path}}}),
            Answer::error("no session bus: neither DBUS_SESSION_BUS_ADDRESS nor XDG_RUNTIME_DIR is set"));
  EXPECT_EQ(call("reveal_item_in_dir", {{"paths", empty_path}}),
            Answer::error("invalid args `paths` for command `reveal_item_in_dir`: invalid type: string \"" +
                          empty_path + "\", expected a sequence"));
}

TEST_F(OpenerFixture, OnlyItsOwnCommands) {
  EXPECT_EQ(plugin->name(), "opener");
  EXPECT_FALSE(rig.call(*plugin, view, "open_path", nlohmann::json{{"path", "/"}}).has_value());
}

TEST(OpenerPlugin, TheLinkScriptOnlyWithLinkRouting) {
  auto with_links = make_opener_plugin(true)->page_init_script();
  ASSERT_TRUE(with_links);
  EXPECT_NE(with_links->find("plugin:opener|open_url"), std::string::npos);
  EXPECT_FALSE(make_opener_plugin(false)->page_init_script());
}

}  // namespace
}  // namespace zarvo
