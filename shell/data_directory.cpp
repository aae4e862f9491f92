#include "shell/data_directory.hpp"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace zarvo {

std::optional<std::filesystem::path> local_data_dir(const char* xdg_data_home, const char* home) {
  if (xdg_data_home != nullptr && xdg_data_home[0] == '/') return std::filesystem::path(xdg_data_home);
  if (home != nullptr && home[0] != '\0') return std::filesystem::path(home) / ".local" / "share";
  return std::nullopt;
}

std::optional<std::filesystem::path> user_local_data_dir() {
  const char* home = std::getenv("HOME");
  std::string from_passwd;
  if (home == nullptr || home[0] == '\0') {
    std::vector<char> buf(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir) {
      from_passwd = found->pw_dir;
      home = from_passwd.c_str();
    }
  }
  return local_data_dir(std::getenv("XDG_DATA_HOME"), home);
}

std::string os_error_text(int error_number) {
  return std::string(std::strerror(error_number)) + " (os error " + std::to_string(error_number) + ")";
}

std::expected<void, std::string> ensure_directory(const std::filesystem::path& dir) {
  struct stat st{};
  if (stat(dir.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return {};
    return std::unexpected(os_error_text(EEXIST));
  }
  // Walk down from the root, making what is missing.
  std::filesystem::path partial;
  auto leaf = dir.lexically_normal();
  if (!leaf.has_filename()) leaf = leaf.parent_path();
  for (const auto& part : leaf) {
    partial /= part;
    if (partial == partial.root_path()) continue;
    mode_t mode = partial == leaf ? 0700 : 0777;
    if (mkdir(partial.c_str(), mode) == 0) continue;
    int err = errno;
    if (err == EEXIST && stat(partial.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
    return std::unexpected(os_error_text(err));
  }
  return {};
}

}  // namespace zarvo
