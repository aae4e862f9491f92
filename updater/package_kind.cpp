#include "updater/package_kind.hpp"

#include <array>

namespace zarvo {
namespace {

// The one copy of the marker.  It lives in its own read-only section, is kept
// by the compiler and the linker ("used", "retain") and is only ever read
// through a volatile access, so no comparison against it can be folded: the
// packaging step rewrites the last three bytes in the finished executable.
[[gnu::used, gnu::retain, gnu::section(".rodata.zarvo_bundle_type")]]
const char bundle_type_marker[package_kind_marker_length] = {
    '_', '_', 'Z', 'A', 'R', 'V', 'O', '_', 'B', 'U', 'N', 'D', 'L', 'E',
    '_', 'T', 'Y', 'P', 'E', '_', 'V', 'A', 'R', '_', 'A', 'P', 'P'};

struct KindSuffix {
  std::string_view suffix;
  PackageKind kind;
  std::string_view text;
};

// Tried in this order.
constexpr std::array<KindSuffix, 5> kind_table{{
    {"DEB", PackageKind::deb, "deb"},
    {"RPM", PackageKind::rpm, "rpm"},
    {"APP", PackageKind::appimage, "appimage"},
    {"MSI", PackageKind::msi, "msi"},
    {"NSS", PackageKind::nsis, "nsis"},
}};

}  // namespace

std::optional<PackageKind> package_kind_from_marker(std::string_view marker) {
  if (marker.size() != package_kind_marker_length || !marker.starts_with(package_kind_marker_prefix))
    return std::nullopt;
  auto suffix = marker.substr(package_kind_marker_prefix.size());
  for (const auto& entry : kind_table)
    if (entry.suffix == suffix) return entry.kind;
  return std::nullopt;
}

std::string_view package_kind_marker() {
  static thread_local std::array<char, package_kind_marker_length> copy;
  const volatile char* marker = bundle_type_marker;
  for (std::size_t i = 0; i < copy.size(); ++i) copy[i] = marker[i];
  return {copy.data(), copy.size()};
}

std::optional<PackageKind> read_package_kind() { return package_kind_from_marker(package_kind_marker()); }

std::string_view package_kind_text(PackageKind kind) {
  for (const auto& entry : kind_table)
    if (entry.kind == kind) return entry.text;
  return "unknown";
}

}  // namespace zarvo
