#include "shell/data_directory.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "shell/base/home_directory.hpp"

namespace zarvo {

std::optional<std::filesystem::path> local_data_dir(const char* xdg_data_home, const char* home) {
  if (xdg_data_home != nullptr && xdg_data_home[0] == '/') return std::filesystem::path(xdg_data_home);
  if (home != nullptr && home[0] != '\0') return std::filesystem::path(home) / ".local" / "share";
  return std::nullopt;
}

std::optional<std::filesystem::path> user_local_data_dir() {
  auto home = home_directory();
  return local_data_dir(std::getenv("XDG_DATA_HOME"), home ? home->c_str() : nullptr);
}

namespace {

bool is_dir(const std::filesystem::path& p) {
  struct stat st{};
  return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Tries the directory first and walks up only when a parent is missing, so
// the error is the one the directory itself gives.
std::expected<void, std::string> make_tree(const std::filesystem::path& dir, mode_t mode) {
  if (dir.empty()) return {};
  if (mkdir(dir.c_str(), mode) == 0) return {};
  // Saved at once, since the stat in is_dir may overwrite errno.
  int err = errno;
  if (err != ENOENT) {
    if (is_dir(dir)) return {};
    return std::unexpected(os_error_text(err));
  }
  auto parent = dir.parent_path();
  // The root is its own parent, which ends the recursion.
  if (parent == dir) return std::unexpected(os_error_text(err));
  if (auto made = make_tree(parent, 0777); !made) return made;
  if (mkdir(dir.c_str(), mode) == 0 || is_dir(dir)) return {};
  return std::unexpected(os_error_text(errno));
}

}  // namespace

std::expected<void, std::string> ensure_directory(const std::filesystem::path& dir) {
  auto leaf = dir.lexically_normal();
  // A trailing slash leaves an empty file name: "/a/b/" becomes "/a/b". Otherwise, with /a
  // missing, "/a/b" would be made as a parent with mode 0777 instead of 0700.
  if (!leaf.has_filename()) leaf = leaf.parent_path();
  return make_tree(leaf, 0700);
}

}  // namespace zarvo
