/*
 * Checks which scripts bridge_script_list gathers for a page and in what order. app_with() builds
 * an app with three plug-in entries and the global API switched on or off, and the tests compare
 * the resulting lists.
 */
#include <gtest/gtest.h>

#include "bridge/bridge_scripts.hpp"
#include "bridge/webview_bridge.hpp"
#include "tests/support/module_rig.hpp"

namespace zarvo {
namespace {

// A module reduced to a name and an optional page script; nullopt means it has none to add.
class ScriptedEntry : public Module {
 public:
  ScriptedEntry(std::string name, std::optional<std::string> script) : name_(std::move(name)), script_(std::move(script)) {}
  std::string_view name() const override { return name_; }
  std::optional<std::string> page_init_script() const override { return script_; }

 private:
  std::string name_;
  std::optional<std::string> script_;
};

// Static storage, so the array outlives the apps that are given it.
constexpr std::string_view page_scripts[] = {"/* api */", "/* plug-in */"};

ShellHandle app_with(bool inject_global_api) {
  ShellConfig config;
  config.inject_global_api = inject_global_api;
  ShellContext context = test_rig::test_context(config);
  context.page_scripts = page_scripts;
  test_rig::ModuleRig rig(std::move(context));
  rig.manager->plugins().add(std::make_shared<ScriptedEntry>("opener", "links()"));
  // Sits between two entries with scripts to show that it is skipped without leaving an empty
  // item.
  rig.manager->plugins().add(std::make_shared<ScriptedEntry>("process", std::nullopt));
  rig.manager->plugins().add(std::make_shared<ScriptedEntry>("path", "paths()"));
  return rig.app;
}

TEST(ScriptList, BridgeScriptsThenEntryScriptsThenPageScripts) {
  auto list = bridge_script_list(app_with(true), "main", "view");
  // Entry scripts keep the order they were added in, each wrapped in its own function so its
  // declarations stay local.
  std::vector<std::string> expected{std::string(ipc_handler_script()),
                                    std::string(marker_script()),
                                    "/* transport */",
                                    render_metadata_script("main", "view"),
                                    render_core_bundle(false, "brownfield"),
                                    "(function () { links() })();",
                                    "(function () { paths() })();",
                                    "/* api */",
                                    "/* plug-in */"};
  EXPECT_EQ(list, expected);
}

TEST(ScriptList, PageScriptsOnlyWithTheGlobalApi) {
  auto list = bridge_script_list(app_with(false), "main", "main");
  // The nine scripts of the full list less the two page scripts. ASSERT, because back() on an
  // empty list is undefined.
  ASSERT_EQ(list.size(), 7u);
  EXPECT_EQ(list.back(), "(function () { paths() })();");
}

}  // namespace
}  // namespace zarvo
