/*
 * Lists the directories where an installation may work, in order of preference, and makes a
 * randomly named private directory in one of them. The WorkingDir handed back owns that directory
 * and deletes it with its contents when destroyed. An empty path means that nothing is owned.
 */
#include "updater/working_dir.hpp"

#include <array>
#include <cerrno>
#include <cstring>
#include <random>

#include <sys/stat.h>
#include <unistd.h>

#include "shell/base/home_directory.hpp"
#include "shell/base/os_error_text.hpp"
#include "shell/base/os_random.hpp"

namespace zarvo {
namespace fs = std::filesystem;

namespace {

// An empty HOME counts as unset, and the account's own home directory is tried next.
std::optional<fs::path> home_dir(const EnvLookup& env) {
  if (auto home = env("HOME"); home && !home->empty()) return fs::path(*home);
  if (auto home = account_home_directory()) return fs::path(*home);
  return std::nullopt;
}

std::string random_suffix() {
  static constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::array<std::uint8_t, 6> raw{};
  if (!fill_from_os_random(raw)) {
    std::random_device rd;
    for (auto& b : raw) b = static_cast<unsigned char>(rd());
  }
  std::string out;
  // 62 does not divide 256; the small bias does not matter for a name.
  for (auto b : raw) out += alphabet[b % alphabet.size()];
  return out;
}

}  // namespace

std::string system_message(int error_number) {
  return os_error_text(error_number);
}

std::vector<fs::path> working_locations(const fs::path& target, const EnvLookup& env) {
  std::vector<fs::path> out;
  auto tmp = env("TMPDIR");
  out.push_back(tmp && !tmp->empty() ? fs::path(*tmp) : fs::path("/tmp"));
  // A relative value is passed over in favour of the home directory's cache.
  if (auto cache = env("XDG_CACHE_HOME"); cache && fs::path(*cache).is_absolute()) {
    out.push_back(fs::path(*cache));
  } else if (auto home = home_dir(env)) {
    out.push_back(*home / ".cache");
  }
  auto parent = target.parent_path();
  // A bare file name has an empty parent, which stands for the current directory.
  out.push_back(parent.empty() ? fs::path(".") : parent);
  return out;
}

WorkingDir::~WorkingDir() { remove(); }

WorkingDir& WorkingDir::operator=(WorkingDir&& other) noexcept {
  // Without this test a self-move would delete the directory it is meant to keep.
  if (this != &other) {
    remove();
    // Emptying the source keeps its destructor from deleting the directory taken over here.
    path_ = std::exchange(other.path_, {});
  }
  return *this;
}

void WorkingDir::remove() {
  if (path_.empty()) return;
  // The error code form reports failure without throwing, which matters because the destructor
  // calls this.
  std::error_code ec;
  fs::remove_all(path_, ec);
  path_.clear();
}

UpdateResult<WorkingDir> make_working_dir(const fs::path& location, std::string_view prefix) {
  for (int attempt = 0; attempt < 65536; ++attempt) {
    fs::path candidate = location / (std::string(prefix) + random_suffix());
    // Owner-only from the start: nobody else may look in or swap files.
    if (mkdir(candidate.c_str(), 0700) == 0) {
      // The umask may have taken the owner's own bits, and the package is
      // written in here next.
      if (chmod(candidate.c_str(), 0700) == 0) return WorkingDir(candidate);
      // Saved first, since rmdir may overwrite errno.
      int failure = errno;
      rmdir(candidate.c_str());
      return update_error(system_message(failure));
    }
    // A taken name is worth another draw; other errors would meet the next name too.
    if (errno != EEXIST) return update_error(system_message(errno));
  }
  return update_error(system_message(EEXIST));
}

}  // namespace zarvo
