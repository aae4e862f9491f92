#include "plugins/notification/notification_plugin.hpp"

#include <glib.h>

#include "plugin_scripts_js.hpp"
#include "plugins/notification/desktop_notification.hpp"
#include "plugins/notification/notification_options.hpp"
#include "shell/base/glib_ptr.hpp"
#include "shell/core/app_manager.hpp"
#include "shell/core/call_args.hpp"
#include "shell/core/process_prelude.hpp"

namespace zarvo {

namespace {

// The application name and the default icon.
std::string executable_file_name() {
  const auto& executable = prelude::starting_executable();
  if (!executable) return g_get_prgname() ? g_get_prgname() : "";
  GCharPtr name(g_path_get_basename(executable->c_str()));
  return name.get();
}

// Answers null at once; the notification is shown by a task of its own.
CommandResult notify(const CommandCall& c) {
  auto options = arg<NotificationOptions>(c.call, "options");
  if (!options) return std::unexpected(options.error());
  const std::string app_name = executable_file_name();
  DesktopNotification notification{
      app_name,
      options->icon.value_or(app_name),
      options->title ? *options->title : c.app.manager().config().product_name.value_or(""),
      options->body.value_or(""),
      options->sound,
  };
  c.app.spawn_blocking([notification = std::move(notification)] { show_desktop_notification(notification); });
  return nullptr;
}

std::string replace_all(std::string text, std::string_view placeholder, std::string_view value) {
  for (auto at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + value.size()))
    text.replace(at, placeholder.size(), value);
  return text;
}

}  // namespace

NotificationPlugin::NotificationPlugin()
    : CommandModule("notification",
                    {
                        {"notify", RunsOn::worker, notify},
                        {"request_permission", RunsOn::worker,
                         [](const CommandCall&) -> CommandResult { return "granted"; }},
                        {"is_permission_granted", RunsOn::worker,
                         [](const CommandCall&) -> CommandResult { return true; }},
                    }) {}

std::optional<std::string> NotificationPlugin::page_init_script() const {
  return replace_all(std::string(notification_js), "__TEMPLATE_windows__", "false");
}

}  // namespace zarvo
