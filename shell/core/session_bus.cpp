#include "shell/core/session_bus.hpp"

#include <cstdlib>

namespace zarvo {

std::expected<std::string, std::string> session_bus_address(const char* bus_address, const char* runtime_dir) {
  if (bus_address && *bus_address) return std::string(bus_address);
  if (runtime_dir && *runtime_dir) {
    std::string path = std::string(runtime_dir) + "/bus";
    GCharPtr escaped(g_dbus_address_escape_value(path.c_str()));
    return "unix:path=" + std::string(escaped.get());
  }
  return std::unexpected(std::string("no session bus: neither DBUS_SESSION_BUS_ADDRESS nor XDG_RUNTIME_DIR is set"));
}

std::expected<GObjectPtr<GDBusConnection>, std::string> open_session_bus() {
  auto address = session_bus_address(std::getenv("DBUS_SESSION_BUS_ADDRESS"), std::getenv("XDG_RUNTIME_DIR"));
  if (!address) return std::unexpected(address.error());
  GError* raw = nullptr;
  auto flags = static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                 G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
  GObjectPtr<GDBusConnection> bus(g_dbus_connection_new_for_address_sync(address->c_str(), flags, nullptr, nullptr, &raw));
  GErrorPtr error(raw);
  if (!bus) return std::unexpected(error_text(error.get(), "could not connect to the session bus"));
  return bus;
}

}  // namespace zarvo
