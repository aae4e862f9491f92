// Expanding the placeholders of an update endpoint URL.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "shell/core/semver.hpp"
#include "updater/package_kind.hpp"
#include "updater/update_error.hpp"
#include "updater/url_text.hpp"

namespace zarvo {

struct EndpointValues {
  SemVer current_version;
  std::string_view os_name;
  std::string_view arch;
  std::optional<PackageKind> package_kind;
};

// The version text as it goes into a URL: controls, "+", DEL and non-ASCII
// bytes percent-encoded.
std::string encode_version_for_url(std::string_view version);

UpdateResult<AbsoluteUrl> expand_endpoint(const AbsoluteUrl& endpoint, const EndpointValues& values);

}  // namespace zarvo
