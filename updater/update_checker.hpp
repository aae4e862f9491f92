// The update check: ask each endpoint in turn for the manifest and decide
// whether it offers a newer release for this platform.
#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/base/bytes.hpp"
#include "shell/base/header_list.hpp"
#include "shell/core/semver.hpp"
#include "updater/package_kind.hpp"
#include "updater/proxy_choice.hpp"
#include "updater/transfer_stop.hpp"
#include "updater/update_error.hpp"
#include "updater/updater_settings.hpp"
#include "updater/url_text.hpp"

namespace zarvo {

class ShellHandle;

#if defined(__x86_64__)
inline constexpr std::string_view updater_arch = "x86_64";
#elif defined(__aarch64__)
inline constexpr std::string_view updater_arch = "aarch64";
#elif defined(__i386__)
inline constexpr std::string_view updater_arch = "i686";
#elif defined(__arm__)
inline constexpr std::string_view updater_arch = "armv7";
#else
inline constexpr std::string_view updater_arch = "unknown";
#endif

struct UpdateChecker {
  std::vector<AbsoluteUrl> endpoints;
  std::string pubkey;
  SemVer current_version;
  std::string os_name = "linux";
  std::string arch = std::string(updater_arch);
  std::optional<PackageKind> package_kind;
  std::string install_path;
  HeaderList request_headers;
  // Asked at the end of the run; stops a transfer under way.
  std::shared_ptr<TransferStop> abort;
  EnvLookup env = process_env;
};

struct UpdateCandidate {
  std::string version;
  std::string current_version;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  AbsoluteUrl download_url;
  std::string signature;
  nlohmann::json manifest_json;
  std::string pubkey;
  HeaderList request_headers;
  std::string install_path;
};

// From the settings, the running version, "APPIMAGE" and the executable's
// path as the process found it before main.
UpdateResult<UpdateChecker> make_update_checker(const UpdaterSettings& settings, const SemVer& current_version,
                                                const std::optional<std::string>& appimage,
                                                const std::expected<std::string, std::string>& starting_executable);

// The same, with everything read through the handle.
UpdateResult<UpdateChecker> make_update_checker(const ShellHandle& app);

// None when there is no newer release.
UpdateResult<std::optional<UpdateCandidate>> check_for_update(const UpdateChecker& checker);

}  // namespace zarvo
