#include "plugins/notification/notification_options.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

namespace zarvo {

namespace {

using Check = std::expected<void, std::string> (*)(const nlohmann::json&);

template <class T>
std::expected<void, std::string> type_of(const nlohmann::json& value) {
  auto read = ArgReader<T>::read(value);
  if (!read) return std::unexpected(std::move(read.error()));
  return {};
}

using Text = std::string;
using Object = std::map<std::string, nlohmann::json>;

struct KeyType {
  std::string_view key;
  Check check;
};

// Every key and the type it must have, in the order they are checked.
constexpr std::array<KeyType, 20> option_types{{
    {"id", type_of<std::int32_t>},
    {"channelId", type_of<Text>},
    {"title", type_of<Text>},
    {"body", type_of<Text>},
    {"schedule", type_of<Object>},
    {"largeBody", type_of<Text>},
    {"summary", type_of<Text>},
    {"actionTypeId", type_of<Text>},
    {"group", type_of<Text>},
    {"groupSummary", type_of<bool>},
    {"sound", type_of<Text>},
    {"inboxLines", type_of<std::vector<Text>>},
    {"icon", type_of<Text>},
    {"largeIcon", type_of<Text>},
    {"iconColor", type_of<Text>},
    {"attachments", type_of<std::vector<Object>>},
    {"extra", type_of<Object>},
    {"ongoing", type_of<bool>},
    {"autoCancel", type_of<bool>},
    {"silent", type_of<bool>},
}};

std::optional<std::string> text_at(const nlohmann::json& object, std::string_view key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace

std::expected<NotificationOptions, std::string> read_notification_options(const nlohmann::json& value) {
  if (!value.is_object()) return std::unexpected(invalid_type_message(value, "struct NotificationOptions"));
  for (const auto& [key, check] : option_types) {
    auto it = value.find(key);
    if (it == value.end() || it->is_null()) continue;
    if (auto checked = check(*it); !checked) return std::unexpected(std::move(checked.error()));
  }
  return NotificationOptions{text_at(value, "title"), text_at(value, "body"), text_at(value, "icon"),
                             text_at(value, "sound")};
}

}  // namespace zarvo
