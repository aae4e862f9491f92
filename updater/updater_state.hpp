// What the updater plug-in keeps in the managed state for the update task.
#pragma once

#include <memory>

#include "updater/transfer_stop.hpp"
#include "updater/updater_settings.hpp"

namespace zarvo {

struct UpdaterState {
  UpdaterSettings settings;
  // Asked at the end of the run: a transfer under way is aborted (and waited
  // for until it has left libcurl), and none starts after it.
  std::shared_ptr<TransferStop> run_ending = std::make_shared<TransferStop>();
};

}  // namespace zarvo
