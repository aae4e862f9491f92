// The "options" a page passes to "notify": twenty keys, all optional, of
// which four have an effect on this platform; the others are only checked
// for their type.  Null counts as absent; unknown keys are ignored.
#pragma once

#include <expected>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "shell/core/call_args.hpp"

namespace zarvo {

struct NotificationOptions {
  std::optional<std::string> title;
  std::optional<std::string> body;
  std::optional<std::string> icon;
  std::optional<std::string> sound;
};

// The reason (the argument reader's wording) when a key has the wrong type.
std::expected<NotificationOptions, std::string> read_notification_options(const nlohmann::json& value);

template <>
struct ArgReader<NotificationOptions> {
  static std::expected<NotificationOptions, std::string> read(const nlohmann::json& value) {
    return read_notification_options(value);
  }
};

}  // namespace zarvo
