// A one-window application on the framework layer for bridge tests and
// benchmarks: its window "main" shows a local page of the framework's own
// scheme, a test plug-in is registered, and local pages of "main" are
// granted exactly the given command keys.
#pragma once

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "permissions/command_grant.hpp"
#include "permissions/glob_pattern.hpp"
#include "shell/app_builder.hpp"
#include "shell/core/app_manager.hpp"
#include "shell/core/restart.hpp"
#include "shell/core/shell_handle.hpp"
#include "shell/webview.hpp"

namespace zarvo::bridge_test {

struct LocalPageApp {
  std::string identifier;
  std::string html;                    // served as "index.html"
  std::string query;                   // appended to the page's URL after "?" when not empty
  std::vector<std::string> granted;    // command keys
  std::shared_ptr<Module> plugin;
  std::span<const std::string_view> page_scripts = {};  // injected as the API scripts when not empty
  std::function<void(ShellApp&)> on_setup = {};          // runs in the set-up hook
};

inline std::unique_ptr<PermissionTable> local_grant_table(const std::vector<std::string>& keys) {
  ResolvedPermissions resolved;
  CommandGrant grant;
  grant.context = ExecutionContext::local();
  grant.window_patterns.push_back(*GlobPattern::parse("main"));
  for (const auto& key : keys) resolved.allowed_commands[key] = {grant};
  return std::make_unique<PermissionTable>(PermissionCatalogs{}, std::move(resolved));
}

// Prints the report as one JSON line, answers the call and ends the run.
inline void report_and_exit(ShellHandle& app, ModuleCall& call, const nlohmann::json& report) {
  std::printf("%s\n", report.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
  std::fflush(stdout);
  call.reply->answer(BridgeReply::ok(nullptr));
  app.request_exit(0);
}

// Builds and runs the application; returns only when the build fails.
// extra_assets: more files of the framework's own scheme, by path.
inline int run_local_page_app(LocalPageApp spec, const std::map<std::string, std::string>& extra_assets = {}) {
  ShellContext context;
  context.config.identifier = spec.identifier;
  context.config.product_name = "Bridge Test";
  WindowSpec window;
  window.label = "main";
  window.url = {WindowUrl::Kind::app_path, spec.query.empty() ? "index.html" : "index.html?" + spec.query};
  window.width = 400;
  window.height = 300;
  context.config.windows.push_back(window);
  context.assets = std::make_unique<AssetTable>();
  context.assets->assets["index.html"] = Bytes(spec.html.begin(), spec.html.end());
  for (const auto& [path, content] : extra_assets) context.assets->assets[path] = Bytes(content.begin(), content.end());
  context.permission_table = local_grant_table(spec.granted);
  context.page_scripts = spec.page_scripts;
  context.config.inject_global_api = !spec.page_scripts.empty();

  auto builder = AppBuilder::default_builder();
  builder.plugin(std::move(spec.plugin));
  // The page's console messages are written out (to standard error), where
  // tests read them: the transport's switch to messages is one.
  builder.setup([on_setup = std::move(spec.on_setup)](ShellApp& app) -> std::expected<void, std::string> {
    auto view = app.handle().manager().webviews().find("main");
    if (!view || !view->native()) return std::unexpected("the main web view is missing");
    webkit_settings_set_enable_write_console_messages_to_stdout(webkit_web_view_get_settings(view->native()), TRUE);
    if (on_setup) on_setup(app);
    return {};
  });
  auto app = std::move(builder).build(std::move(context));
  if (!app) {
    std::fprintf(stderr, "build failed: %s\n", app.error().c_str());
    zarvo::end_process(101);  // listener threads are live: no static destructors
  }
  std::move(*app).run();
}

}  // namespace zarvo::bridge_test
