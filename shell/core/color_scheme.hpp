// The desktop portal's colour-scheme setting, which GTK's dark-theme
// preference follows.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

namespace zarvo {

class EventLoopProxy;

// Main thread: set "gtk-application-prefer-dark-theme" (1 means dark).
void apply_color_scheme(std::uint32_t scheme);

// Reads "color-scheme" of "org.freedesktop.appearance" over a session-bus
// connection of its own, waiting at most 5 seconds.  Nothing when the portal
// cannot be reached or does not answer with an unsigned 32-bit value.
std::optional<std::uint32_t> read_portal_color_scheme();

// Starts the thread that follows "SettingChanged" and hands each colour-scheme
// change to the main thread.  Not started when the session bus cannot be
// reached.
void start_color_scheme_listener(const std::shared_ptr<EventLoopProxy>& loop);

}  // namespace zarvo
