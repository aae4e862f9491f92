// What the updater plug-in keeps in the managed state for the update task.
#pragma once

#include <atomic>
#include <memory>

#include "updater/updater_settings.hpp"

namespace zarvo {

struct UpdaterState {
  UpdaterSettings settings;
  // Set at the end of the run: a transfer under way is aborted, and no
  // installation starts after it.
  std::shared_ptr<std::atomic<bool>> run_ending = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace zarvo
