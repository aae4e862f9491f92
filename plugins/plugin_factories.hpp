// The framework's plug-ins as registry entries.
#pragma once

#include <memory>

#include "shell/core/module.hpp"

namespace zarvo {

std::shared_ptr<Module> make_clipboard_manager_plugin();
// open_links: route clicked links (new-window or Ctrl/Shift) to the opener.
std::shared_ptr<Module> make_opener_plugin(bool open_links);
std::shared_ptr<Module> make_notification_plugin();
std::shared_ptr<Module> make_process_plugin();

}  // namespace zarvo
