/*
 * Checks the choices made around starting an app: what a restart runs, where local data goes, how
 * directories are created, which window labels pass and how a background colour is written as CSS.
 * The functions that only compute are run over tables of rows, with environment values passed in
 * as arguments. The directory tests work on a real temporary tree, made before each one and
 * removed after it.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "shell/core/app_manager.hpp"
#include "shell/core/restart.hpp"
#include "shell/data_directory.hpp"
#include "shell/window_label.hpp"
#include "shell/window_style.hpp"

namespace zarvo {
namespace {

namespace fs = std::filesystem;

TEST(RestartPlan, ChoosesProgramAndArguments) {
  using Exe = std::expected<std::string, std::string>;
  struct Row {
    const char* what;
    LaunchEnv env;
    Exe exe;
    std::optional<RestartPlan> expected;
  };
  // The first argument is the program's own name and is dropped; the others are kept in order,
  // even empty ones. A failed executable lookup matters only without an APPIMAGE path.
  const Row rows[] = {
      {"APPIMAGE wins over the executable",
       {{"/usr/bin/link", "a", "b c"}, "/home/u/App.AppImage", std::nullopt},
       Exe("/opt/real/ferrowind"),
       RestartPlan{"/home/u/App.AppImage", {"a", "b c"}}},
      {"the executable resolved at start",
       {{"./link", "--x", ""}, std::nullopt, "/appdir"},
       Exe("/opt/real/ferrowind"),
       RestartPlan{"/opt/real/ferrowind", {"--x", ""}}},
      {"no program name at all", {{}, std::nullopt, std::nullopt}, Exe("/bin/p"), RestartPlan{"/bin/p", {}}},
      {"only the program name", {{"p"}, std::nullopt, std::nullopt}, Exe("/bin/p"), RestartPlan{"/bin/p", {}}},
      {"no path determined: nothing to start",
       {{"p", "a"}, std::nullopt, std::nullopt},
       Exe(std::unexpected(std::string("No such file or directory"))),
       std::nullopt},
      {"APPIMAGE even without an executable",
       {{"p", "a"}, "/x.AppImage", std::nullopt},
       Exe(std::unexpected(std::string("gone"))),
       RestartPlan{"/x.AppImage", {"a"}}},
  };
  for (const auto& row : rows) EXPECT_EQ(plan_restart(row.env, row.exe), row.expected) << row.what;
}

TEST(DataDirectory, LocalDataDirFromTheEnvironment) {
  struct Row {
    const char* xdg;
    const char* home;
    std::optional<fs::path> expected;
  };
  // A relative or empty XDG value is ignored in favour of the home directory, and an empty home
  // counts as none. With neither usable there is no directory.
  const Row rows[] = {
      {nullptr, "/home/u", fs::path("/home/u/.local/share")},
      {"/data/xdg", "/home/u", fs::path("/data/xdg")},
      {"relative/xdg", "/home/u", fs::path("/home/u/.local/share")},
      {"", "/home/u", fs::path("/home/u/.local/share")},
      {"/data/xdg", nullptr, fs::path("/data/xdg")},
      {nullptr, nullptr, std::nullopt},
      {nullptr, "", std::nullopt},
      {"relative", nullptr, std::nullopt},
  };
  for (const auto& row : rows)
    EXPECT_EQ(local_data_dir(row.xdg, row.home), row.expected)
        << (row.xdg ? row.xdg : "(unset)") << " / " << (row.home ? row.home : "(unset)");
}

class TempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X characters, so this has to be a writable array.
    char tmpl[] = "/tmp/zarvo-runtime-test-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root = tmpl;
  }
  void TearDown() override { fs::remove_all(root); }
  static mode_t mode_of(const fs::path& p) {
    struct stat st{};
    stat(p.c_str(), &st);
    // Keeps the permission and special bits and drops the file type. If stat fails, the zeroed
    // struct gives mode 0.
    return st.st_mode & 07777;
  }
  fs::path root;
};

TEST_F(TempDir, CreatesMissingParentsAndAPrivateLeaf) {
  // With the mask fixed at 022, missing parents come out as 0777 less 022, which is 0755, while
  // the leaf is 0700. The mask belongs to the whole process, so it is put back before an assertion
  // can leave the test.
  mode_t old_mask = umask(022);
  auto dir = root / "a" / "b" / "com.example.app";
  auto made = ensure_directory(dir);
  umask(old_mask);
  ASSERT_TRUE(made) << made.error();
  EXPECT_TRUE(fs::is_directory(dir));
  EXPECT_EQ(mode_of(dir), 0700u);
  EXPECT_EQ(mode_of(root / "a"), 0755u);
  EXPECT_EQ(mode_of(root / "a" / "b"), 0755u);
}

TEST_F(TempDir, AnExistingDirectoryKeepsItsMode) {
  auto dir = root / "existing";
  ASSERT_EQ(mkdir(dir.c_str(), 0750), 0);
  // The mask can take bits away from the mode given to mkdir; chmod sets it exactly.
  chmod(dir.c_str(), 0750);
  ASSERT_TRUE(ensure_directory(dir));
  EXPECT_EQ(mode_of(dir), 0750u);
}

TEST_F(TempDir, FailureCarriesTheSystemTextAndNumber) {
  // A regular file fails in two ways: as a parent it is not a directory, and as the target itself
  // it already exists.
  std::ofstream(root / "file") << "x";
  auto made = ensure_directory(root / "file" / "sub");
  ASSERT_FALSE(made);
  EXPECT_EQ(made.error(), "Not a directory (os error 20)");
  auto over_file = ensure_directory(root / "file");
  ASSERT_FALSE(over_file);
  EXPECT_EQ(over_file.error(), "File exists (os error 17)");
}

TEST(WindowLabel, CharacterRule) {
  const std::string error =
      "runtime error: Window labels must only include alphanumeric characters, `-`, `/`, `:` and `_`.";
  struct Row {
    const char* label;
    bool ok;
  };
  // An empty label passes. Letters outside ASCII count as alphanumeric, but bytes that are not
  // valid UTF-8 are refused.
  const Row rows[] = {
      {"main", true},       {"a-b/c:d_e", true}, {"Fenster2", true}, {"\xc3\xa9t\xc3\xa9", true},  // été
      {"", true},           {"has space", false}, {"dot.ted", false}, {"q?", false},
      {"\xff\xfe", false},  {"tab\t", false},
  };
  for (const auto& row : rows) {
    auto result = check_window_label(row.label);
    EXPECT_EQ(result.has_value(), row.ok) << row.label;
    // The error is read only when there is one, so a row with the wrong outcome fails once, above.
    if (!row.ok && !result) {
      EXPECT_EQ(result.error(), error);
    }
  }
}

TEST(WindowStyle, BackgroundCss) {
  struct Row {
    Rgba8 color;
    const char* css;
  };
  // Colour channels stay whole numbers and alpha is divided by 255: 128 gives 0.5019607843137255,
  // and 255 is written as plain 1.
  const Row rows[] = {
      {{18, 18, 18, 255}, "window { background-color: rgba(18,18,18,1); }"},
      {{0, 0, 0, 0}, "window { background-color: rgba(0,0,0,0); }"},
      {{255, 128, 1, 128}, "window { background-color: rgba(255,128,1,0.5019607843137255); }"},
  };
  for (const auto& row : rows) EXPECT_EQ(background_css(row.color), row.css);
}

}  // namespace
}  // namespace zarvo
