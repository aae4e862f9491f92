// The page channels that receive menu clicks, by item id: one map for the
// whole application behind its own lock, taken for one lookup or update.
#pragma once

#include <map>
#include <mutex>
#include <string>

#include "shell/core/page_channel.hpp"

namespace zarvo::menu {

class MenuChannelMap {
 public:
  // Replaces the channel registered for the id; the replaced one is let go
  // (its end message), outside the lock.
  void add(const std::string& id, PageChannelPtr channel);
  // Sends the id as a JSON text through its channel; false when the id has
  // none.
  bool send_click(const std::string& id) const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, PageChannelPtr> channels_;
};

}  // namespace zarvo::menu
