#include "plugins/opener_plugin.hpp"

#include <vector>

#include "opener_scripts_js.hpp"
#include "plugins/detached_start.hpp"
#include "plugins/launch_plan.hpp"
#include "plugins/opener_scope.hpp"
#include "plugins/reveal_in_folder.hpp"
#include "shell/core/app_manager.hpp"
#include "shell/core/call_args.hpp"

namespace zarvo {

namespace {

constexpr std::string_view plugin_name = "opener";

// "inAppBrowser" means the desktop's usual programs, like no name at all.
std::expected<void, std::string> open_target(const std::string& target, const std::optional<std::string>& with) {
  if (!with || *with == "inAppBrowser") return run_launch_plan(launch_plan(target, windows_subsystem()));
  return start_detached(LaunchStep{*with, {*with, target}, {}});
}

CommandResult open_url(const CommandCall& c) {
  auto args = read_args(c.call, Arg<std::string>{"url"}, OptionalArg<std::string>{"with"});
  if (!args) return std::unexpected(args.error());
  auto& [url, with] = *args;
  AppManager& manager = c.app.manager();
  auto scope = read_opener_scope(manager.permission_table(), manager.permission_lock(), c.call.grants, plugin_name);
  if (!scope) return std::unexpected(scope.error());
  if (auto allowed = check_open_url(*scope, url, with); !allowed) return std::unexpected(allowed.error());
  if (auto opened = open_target(url, with); !opened) return std::unexpected(opened.error());
  return nullptr;
}

CommandResult reveal_item_in_dir(const CommandCall& c) {
  auto paths = arg<std::vector<std::string>>(c.call, "paths");
  if (!paths) return std::unexpected(paths.error());
  if (auto shown = reveal_in_folder(*paths); !shown) return std::unexpected(shown.error());
  return nullptr;
}

}  // namespace

OpenerPlugin::OpenerPlugin(bool open_links)
    : CommandModule(std::string(plugin_name),
                    {
                        {"open_url", RunsOn::worker, open_url},
                        {"reveal_item_in_dir", RunsOn::worker, reveal_item_in_dir},
                    }),
      open_links_(open_links) {}

std::optional<std::string> OpenerPlugin::page_init_script() const {
  if (!open_links_) return std::nullopt;
  return std::string(opener_scripts::link_routing_js);
}

}  // namespace zarvo
