// The notification plug-in: "notify" through the desktop's notification
// service, permission answers that always grant, and the page script that
// puts window.Notification on them.
#pragma once

#include <optional>
#include <string>

#include "shell/core/command_module.hpp"

namespace zarvo {

class NotificationPlugin : public CommandModule {
 public:
  NotificationPlugin();

  std::optional<std::string> page_init_script() const override;
};

}  // namespace zarvo
