// Installing a Debian or RPM package through the system's package manager:
// pkexec first, then a password from zenity or kdialog fed to "sudo -S" on
// its standard input only, then sudo on the shell's own streams.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "updater/proxy_choice.hpp"
#include "updater/update_error.hpp"

namespace zarvo {

struct SystemPackageMethod {
  std::string_view program;    // "dpkg" or "rpm"
  std::string_view option;     // "-i" or "-U"
  std::string_view file_name;  // "package.deb" or "package.rpm"
  std::string_view dir_prefix; // "zarvo_deb_update" or "zarvo_rpm_update"
};

inline constexpr SystemPackageMethod debian_method{"dpkg", "-i", "package.deb", "zarvo_deb_update"};
inline constexpr SystemPackageMethod rpm_method{"rpm", "-U", "package.rpm", "zarvo_rpm_update"};

// The package's file is placed in a working directory in the first location
// of working_locations (the target is the AppImage path) where it can be.
UpdateResult<void> install_system_package(const SystemPackageMethod& method, std::span<const std::uint8_t> package,
                                          std::string_view install_path, const EnvLookup& env = process_env);

}  // namespace zarvo
