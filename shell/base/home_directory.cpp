/*
 * Finds the home directory from the environment first and falls back to the account database.
 */
#include "shell/base/home_directory.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace zarvo {

std::optional<std::string> account_home_directory() {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  int rc = 0;
  // Entries with long fields need a larger buffer.
  while ((rc = getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
         buffer.size() < (1u << 20))
    buffer.resize(buffer.size() * 2);
  // A missing entry gives rc 0 with found null, so both are tested. ERANGE that persists at the 1
  // MiB buffer cap also ends here.
  if (rc != 0 || !found || !found->pw_dir || found->pw_dir[0] == '\0') return std::nullopt;
  // pw_dir points into buffer, so it is copied before returning.
  return std::string(found->pw_dir);
}

std::optional<std::string> home_directory() {
  const char* home = std::getenv("HOME");
  if (home && home[0] != '\0') return std::string(home);
  return account_home_directory();
}

}  // namespace zarvo
