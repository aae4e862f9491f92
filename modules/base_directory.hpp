// The base directories that pages name by number ("directory" of
// "resolve_directory"), resolved for this application from the environment,
// the account entry, the XDG user-directories file and the executable's
// place.  Nothing is cached: every call looks again.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zarvo {

enum class BaseDirCode : std::uint16_t {
  audio = 1,
  cache,
  config,
  data,
  local_data,
  document,
  download,
  picture,
  public_share,
  video,
  resource,
  temp,
  app_config,
  app_data,
  app_local_data,
  app_cache,
  app_log,
  desktop,
  executable,
  font,
  home,
  runtime,
  template_dir,
};

inline constexpr std::uint16_t first_base_dir_code = 1;
inline constexpr std::uint16_t last_base_dir_code = 23;

// "invalid value: 24, expected one of: 1, 2, …, 23".
std::string base_dir_code_out_of_range(std::string_view given);

// What the resolution reads.  `variable` gives an environment variable's
// value (none when unset); `account_home` the account entry's home.
struct BaseDirInputs {
  std::function<std::optional<std::string>(std::string_view)> variable;
  std::function<std::optional<std::string>()> account_home;
  std::optional<std::string> executable_dir;  // directory of the started program file
  std::optional<std::string> appdir;          // "APPDIR" of the launch environment
  std::string identifier;                     // the application's identifier
  std::string product_name;                   // the package name, for the resource directory
};

// The process's own environment and account entry, with the other inputs.
BaseDirInputs process_base_dir_inputs(std::optional<std::string> executable_dir, std::optional<std::string> appdir,
                                      std::string identifier, std::string product_name);

// The directory, or none when it cannot be determined ("unknown path").
std::optional<std::string> resolve_base_directory(BaseDirCode code, const BaseDirInputs& inputs);

// The value of "XDG_<name>_DIR" in a user-dirs.dirs text: the last line of
// the form XDG_<name>_DIR="<value>" whose value is absolute or begins with
// "$HOME/" (then relative to `home`); other lines are skipped.
std::optional<std::string> user_dir_from_text(std::string_view text, std::string_view name,
                                              const std::optional<std::string>& home);

}  // namespace zarvo
