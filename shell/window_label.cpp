#include "shell/window_label.hpp"

#include "bridge/events/event_name.hpp"

namespace zarvo {

std::expected<void, std::string> check_window_label(std::string_view label) {
  // Labels follow the same character rule as event names.
  if (is_valid_event_name(label)) return {};
  return std::unexpected(std::string(
      "runtime error: Window labels must only include alphanumeric characters, `-`, `/`, `:` and `_`."));
}

}  // namespace zarvo
