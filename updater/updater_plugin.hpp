// The updater plug-in "updater": its set-up reads UpdaterSettings and refuses
// endpoints that are not https.
#pragma once

#include <memory>

#include "shell/core/module.hpp"

namespace zarvo {

std::shared_ptr<Module> make_updater_plugin();

}  // namespace zarvo
