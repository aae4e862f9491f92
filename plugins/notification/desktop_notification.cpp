#include "plugins/notification/desktop_notification.hpp"

#include <gio/gio.h>

#include <string_view>

#include "shell/base/glib_ptr.hpp"
#include "shell/core/session_bus.hpp"

namespace zarvo {

namespace {

bool is_dbus_string(std::string_view text) {
  return text.find('\0') == std::string_view::npos && g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr);
}

bool sendable(const DesktopNotification& n) {
  for (std::string_view text : {std::string_view(n.app_name), std::string_view(n.icon), std::string_view(n.summary),
                                std::string_view(n.body)})
    if (!is_dbus_string(text)) return false;
  return !n.sound || is_dbus_string(*n.sound);
}

// The "Notify" arguments: replaced id 0, no actions, the server's default
// expiry.
GVariant* notify_arguments(const DesktopNotification& n) {
  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  if (n.sound) g_variant_builder_add(&hints, "{sv}", "sound-name", g_variant_new_string(n.sound->c_str()));
  return g_variant_new("(susssasa{sv}i)", n.app_name.c_str(), 0u, n.icon.c_str(), n.summary.c_str(), n.body.c_str(),
                       &actions, &hints, -1);
}

}  // namespace

void show_desktop_notification(const DesktopNotification& notification) {
  if (!sendable(notification)) return;
  auto bus = open_session_bus();
  if (!bus) return;
  GError* raw = nullptr;
  GVariantPtr reply(g_dbus_connection_call_sync(bus->get(), "org.freedesktop.Notifications",
                                                "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
                                                "Notify", notify_arguments(notification), G_VARIANT_TYPE("(u)"),
                                                G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &raw));
  GErrorPtr error(raw);
  g_dbus_connection_close_sync(bus->get(), nullptr, nullptr);
}

}  // namespace zarvo
