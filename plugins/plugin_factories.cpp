#include "plugins/plugin_factories.hpp"

#include "plugins/clipboard/clipboard_plugin.hpp"
#include "plugins/notification/notification_plugin.hpp"
#include "plugins/opener_plugin.hpp"
#include "plugins/process_plugin.hpp"

namespace zarvo {

std::shared_ptr<Module> make_clipboard_manager_plugin() { return std::make_shared<ClipboardManagerPlugin>(); }

std::shared_ptr<Module> make_opener_plugin(bool open_links) { return std::make_shared<OpenerPlugin>(open_links); }

std::shared_ptr<Module> make_notification_plugin() { return std::make_shared<NotificationPlugin>(); }

std::shared_ptr<Module> make_process_plugin() { return std::make_shared<ProcessPlugin>(); }

}  // namespace zarvo
