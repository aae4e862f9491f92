#include "modules/menu_channel_map.hpp"

namespace zarvo::menu {

void MenuChannelMap::add(const std::string& id, PageChannelPtr channel) {
  PageChannelPtr replaced;
  {
    std::lock_guard lock(mutex_);
    auto& slot = channels_[id];
    replaced = std::move(slot);
    slot = std::move(channel);
  }
  if (replaced) replaced->close();
}

bool MenuChannelMap::send_click(const std::string& id) const {
  PageChannelPtr channel;
  {
    std::lock_guard lock(mutex_);
    auto it = channels_.find(id);
    if (it == channels_.end()) return false;
    channel = it->second;
  }
  channel->send_json(id);
  return true;
}

}  // namespace zarvo::menu
