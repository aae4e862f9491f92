#include "plugins/plugin_factories.hpp"

#include "plugins/opener_plugin.hpp"
#include "plugins/process_plugin.hpp"
#include "shell/core/named_module.hpp"

namespace zarvo {

// The clipboard-manager and notification commands come later; until
// then each is a named entry in its place in the registry order.
std::shared_ptr<Module> make_clipboard_manager_plugin() { return make_named_module("clipboard-manager"); }

std::shared_ptr<Module> make_opener_plugin(bool open_links) { return std::make_shared<OpenerPlugin>(open_links); }

std::shared_ptr<Module> make_notification_plugin() { return make_named_module("notification"); }

std::shared_ptr<Module> make_process_plugin() { return std::make_shared<ProcessPlugin>(); }

}  // namespace zarvo
