// A session-bus connection of its own, for one desktop call or one listener.
// Not GLib's shared connection, which ends the process when the bus goes
// away.
#pragma once

#include <expected>
#include <string>

#include <gio/gio.h>

#include "shell/base/glib_ptr.hpp"

namespace zarvo {

// The bus at "DBUS_SESSION_BUS_ADDRESS", else at "unix:path=" and
// "$XDG_RUNTIME_DIR/bus"; no other way (no autolaunch).  Pure: the values
// are passed in; the error says that neither is set.
std::expected<std::string, std::string> session_bus_address(const char* bus_address, const char* runtime_dir);

// Connects (blocking) to the session bus named by the environment.  The
// error is the reason, for callers that say one.
std::expected<GObjectPtr<GDBusConnection>, std::string> open_session_bus();

}  // namespace zarvo
