// The opener plug-in "opener": "open_url" within the opener scope and
// "reveal_item_in_dir", both worker tasks; with link routing on, a page
// script sends new-window link clicks to "open_url".
#pragma once

#include <optional>
#include <string>

#include "shell/core/command_module.hpp"

namespace zarvo {

class OpenerPlugin : public CommandModule {
 public:
  explicit OpenerPlugin(bool open_links);

  std::optional<std::string> page_init_script() const override;

 private:
  bool open_links_;
};

}  // namespace zarvo
