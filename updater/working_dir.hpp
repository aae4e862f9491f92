// The installation's working directories: where they may go, and making one
// with a random name.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "updater/proxy_choice.hpp"
#include "updater/update_error.hpp"

namespace zarvo {

// The temporary directory ("TMPDIR", else /tmp), the user's cache directory
// ("XDG_CACHE_HOME" when absolute, else ~/.cache; left out without a home),
// then the directory holding the target.
std::vector<std::filesystem::path> working_locations(const std::filesystem::path& target, const EnvLookup& env);

// A directory removed with everything in it when the owner goes.
class WorkingDir {
 public:
  WorkingDir() = default;
  explicit WorkingDir(std::filesystem::path path) : path_(std::move(path)) {}
  ~WorkingDir();
  WorkingDir(WorkingDir&& other) noexcept : path_(std::exchange(other.path_, {})) {}
  WorkingDir& operator=(WorkingDir&& other) noexcept;
  WorkingDir(const WorkingDir&) = delete;
  WorkingDir& operator=(const WorkingDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  void remove();

 private:
  std::filesystem::path path_;
};

// Makes "<location>/<prefix>XXXXXX" (6 random letters and digits), drawing
// another name while the name exists, up to 65,536 names.  Created owner-only.
UpdateResult<WorkingDir> make_working_dir(const std::filesystem::path& location, std::string_view prefix);

// "<what>: <strerror>" style system message for errno.
std::string system_message(int error_number);

}  // namespace zarvo
