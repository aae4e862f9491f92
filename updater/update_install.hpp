// Installing a verified package by the method that fits how the running
// program was packaged.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "shell/core/install_guard.hpp"
#include "updater/appimage_replace.hpp"
#include "updater/update_checker.hpp"
#include "updater/update_error.hpp"

namespace zarvo {

// `marker` is the package-kind marker text (this executable's own copy by
// default).  The AppImage replacement runs inside the guard, so the end of
// the run waits for it; none starts once the run is ending.
UpdateResult<void> install_update(const UpdateCandidate& candidate, std::span<const std::uint8_t> package,
                                  InstallGuard* guard, const ReplaceOptions& options = {},
                                  std::string_view marker = package_kind_marker());

}  // namespace zarvo
