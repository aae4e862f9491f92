// Test helper: replaces an AppImage and stops for good at one step, so that
// a test can kill the process there.  Usage: replace_probe TARGET PACKAGE STEP
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "test_support.hpp"
#include "updater/appimage_replace.hpp"

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  auto package = zarvo_test::read_file(argv[2]);
  const int stop_at = std::atoi(argv[3]);
  zarvo::ReplaceOptions options;
  options.on_step = [stop_at](zarvo::ReplaceStep step) {
    if (static_cast<int>(step) != stop_at) return;
    std::fputs("PAUSED\n", stdout);
    std::fflush(stdout);
    while (true) pause();
  };
  auto result = zarvo::replace_appimage(argv[1], package, options);
  std::puts(result ? "DONE" : result.error().message.c_str());
  return result ? 0 : 1;
}
