// The error texts a page can receive from writing to the clipboard.
#pragma once

#include <string>
#include <string_view>

namespace zarvo::clipboard_error {

inline constexpr std::string_view held_by_another_party =
    "The native clipboard is not accessible due to being held by another party.";

// The detail texts, each the braces of unknown().
inline constexpr std::string_view x11_unreachable = "X11 server connection timed out because it was unreachable";
inline constexpr std::string_view no_screen = "no screen found";
inline constexpr std::string_view handler_stopped =
    "The clipboard handler thread has stopped; log messages may reveal the cause.";
inline constexpr std::string_view no_seats = "There are no seats";
inline constexpr std::string_view wayland_socket_unusable = "Couldn't open the provided Wayland socket";
inline constexpr std::string_view wayland_unreachable = "Couldn't connect to the Wayland compositor";
inline constexpr std::string_view wayland_communication = "Wayland compositor communication error";

// "Unknown error while interacting with the clipboard: {}".
inline std::string unknown(std::string_view detail) {
  return "Unknown error while interacting with the clipboard: " + std::string(detail);
}

// "A required Wayland protocol ({} version {}) is not supported by the compositor".
inline std::string wayland_protocol_missing(std::string_view interface, unsigned version) {
  return "A required Wayland protocol (" + std::string(interface) + " version " + std::to_string(version) +
         ") is not supported by the compositor";
}

}  // namespace zarvo::clipboard_error
