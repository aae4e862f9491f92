// Test helper: installs PACKAGE with this executable's own package-kind
// marker, as the update task would.  Usage: system_install_probe PACKAGE TARGET
#include <cstdio>

#include "test_support.hpp"
#include "updater/update_install.hpp"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  auto package = zarvo_test::read_file(argv[1]);
  zarvo::UpdateCandidate candidate;
  candidate.install_path = argv[2];
  auto result = zarvo::install_update(candidate, package, nullptr);
  std::printf("%s\n", result ? "OK" : ("ERR: " + result.error().message).c_str());
  return 0;
}
