#include "plugins/plugin_factories.hpp"

#include "plugins/clipboard/clipboard_plugin.hpp"
#include "plugins/notification/notification_plugin.hpp"
#include "plugins/process_plugin.hpp"
#include "shell/core/named_module.hpp"

namespace zarvo {

std::shared_ptr<Module> make_clipboard_manager_plugin() { return std::make_shared<ClipboardManagerPlugin>(); }

// The opener's commands come later; until then it is a named entry in its
// place in the registry order.
std::shared_ptr<Module> make_opener_plugin(bool open_links) {
  (void)open_links;
  return make_named_module("opener");
}

std::shared_ptr<Module> make_notification_plugin() { return std::make_shared<NotificationPlugin>(); }

std::shared_ptr<Module> make_process_plugin() { return std::make_shared<ProcessPlugin>(); }

}  // namespace zarvo
