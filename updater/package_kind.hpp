// How the running program was packaged, read from the package-kind marker
// that the packaging step patches into the executable.
#pragma once

#include <optional>
#include <string_view>

namespace zarvo {

enum class PackageKind { appimage, deb, rpm, msi, nsis };

inline constexpr std::string_view package_kind_marker_prefix = "__ZARVO_BUNDLE_TYPE_VAR_";
inline constexpr std::size_t package_kind_marker_length = 27;

// The kind named by a 27-byte marker text; none for anything else.
std::optional<PackageKind> package_kind_from_marker(std::string_view marker);

// Reads this executable's own marker copy.
std::optional<PackageKind> read_package_kind();

// The marker bytes as they are in this executable (27 bytes).
std::string_view package_kind_marker();

// "appimage", "deb", "rpm", "msi", "nsis".
std::string_view package_kind_text(PackageKind kind);

}  // namespace zarvo
