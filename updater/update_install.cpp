/*
 * Sends a package to the install method that the marker text calls for. Debian and RPM packages
 * must first show the leading bytes of their format and then go to install_system_package.
 * Everything else is handled as an AppImage that replaces the file at the install path, inside the
 * guard when one is given.
 */
#include "updater/update_install.hpp"

#include <algorithm>
#include <array>

#include "updater/system_package_install.hpp"

namespace zarvo {
namespace {

constexpr std::array<std::uint8_t, 21> debian_magic{'!', '<', 'a', 'r', 'c', 'h', '>', '\n', 'd', 'e', 'b',
                                                    'i', 'a', 'n', '-', 'b', 'i', 'n', 'a', 'r', 'y'};
constexpr std::array<std::uint8_t, 4> rpm_magic{0xED, 0xAB, 0xEE, 0xDB};

// min_size must be at least N: std::equal reads N bytes of the package with no bound of its own,
// so the size test has to come first.
template <std::size_t N>
bool starts_with(std::span<const std::uint8_t> package, const std::array<std::uint8_t, N>& magic, std::size_t min_size) {
  return package.size() >= min_size && std::equal(magic.begin(), magic.end(), package.begin());
}

}  // namespace

UpdateResult<void> install_update(const UpdateCandidate& candidate, std::span<const std::uint8_t> package,
                                  InstallGuard* guard, const ReplaceOptions& options, std::string_view marker) {
  const auto kind = package_kind_from_marker(marker);
  if (kind == PackageKind::deb) {
    if (!starts_with(package, debian_magic, 21)) return update_error("invalid updater binary format");
    return install_system_package(debian_method, package, candidate.install_path, options.env);
  }
  if (kind == PackageKind::rpm) {
    if (!starts_with(package, rpm_magic, 97)) return update_error("invalid updater binary format");
    return install_system_package(rpm_method, package, candidate.install_path, options.env);
  }
  if (!guard) return replace_appimage(candidate.install_path, package, options);
  // scope has to stay alive until replace_appimage returns, because it is what holds the guard
  // during the replacement.
  auto scope = guard->enter();
  if (!scope) return update_error("the run is ending; the update was not installed");
  return replace_appimage(candidate.install_path, package, options);
}

}  // namespace zarvo
