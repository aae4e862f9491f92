// One notification shown through the desktop's notification service
// ("org.freedesktop.Notifications") on a session-bus connection of its own.
#pragma once

#include <optional>
#include <string>

namespace zarvo {

struct DesktopNotification {
  std::string app_name;
  std::string icon;
  std::string summary;
  std::string body;
  std::optional<std::string> sound;  // the "sound-name" hint
};

// Blocks until the service answers; every failure is silent, and a text that
// cannot be a D-Bus string (a NUL inside, not UTF-8) means nothing is sent.
void show_desktop_notification(const DesktopNotification& notification);

}  // namespace zarvo
