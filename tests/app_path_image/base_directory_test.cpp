// Base directories by code, each case with its own environment, account
// entry and user-dirs.dirs; the resource directory's four rules on real
// directories.
#include "modules/base_directory.hpp"

#include <filesystem>
#include <fstream>
#include <map>

#include <gtest/gtest.h>

namespace zarvo {
namespace {

namespace fs = std::filesystem;
using Env = std::map<std::string, std::string>;

// Runs resolve_base_directory against environments held in maps rather than the process's own, and
// compares the path it gives, or nullopt where the code has no known path. inputs() turns such a
// map into the lookup functions the resolver calls. Where a rule depends on files, TempDir
// supplies a fresh directory that goes with the test's scope, and write_file fills it. The files
// have to be on disk before the call that is meant to see them.
class TempDir {
 public:
  TempDir() {
    // mkdtemp writes the finished name over the six X's in place, so it needs a writable string.
    // path_ takes its own copy before pattern goes out of scope.
    std::string pattern = (fs::temp_directory_path() / "basedir-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() {
    // With an error_code, remove_all reports a filesystem error through ec instead of throwing; an
    // exception leaving a destructor would end the test program.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

void write_file(const fs::path& path, const std::string& text) {
  // An ofstream creates a file but not its directories, so the parents come first. Existing text
  // is replaced, and the temporary stream closes at the end of its statement, so the next call can
  // read the file.
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// The map is moved into the closure, so the result owns its environment and later changes to the
// caller's map do not reach it. Passing nullopt as account_home takes away the fallback for a
// missing HOME. The resource test sets executable_dir and appdir on the result itself.
BaseDirInputs inputs(Env env, std::optional<std::string> account_home = "/home/account") {
  return BaseDirInputs{
      [env = std::move(env)](std::string_view name) -> std::optional<std::string> {
        auto it = env.find(std::string(name));
        // A name that is not in the map gives nullopt, while one mapped to "" gives an empty
        // string, so the cases can tell an unset variable from an empty one.
        if (it == env.end()) return std::nullopt;
        return it->second;
      },
      [account_home] { return account_home; },
      std::nullopt,
      std::nullopt,
      "com.ferrowind.desktop",
      "Ferrowind",
  };
}

struct CodeCase {
  BaseDirCode code;
  Env env;
  std::optional<std::string> want;  // none: "unknown path"
};

// Rows are independent, as each builds its own inputs. For app_log with xdg, XDG_DATA_HOME gives
// /xd, then the identifier and "logs" are appended; with home alone the same code starts from
// /h/.local/share.
TEST(BaseDirectory, EveryCodeFromTheEnvironment) {
  const Env home{{"HOME", "/h"}};
  const Env xdg{{"HOME", "/h"},
                {"XDG_CACHE_HOME", "/xc"},
                {"XDG_CONFIG_HOME", "/xf"},
                {"XDG_DATA_HOME", "/xd"},
                {"XDG_BIN_HOME", "/xb"},
                {"XDG_RUNTIME_DIR", "/run/user/7"},
                {"TMPDIR", "/scratch"}};
  // HOME stays usable here, so a rejected variable shows as the fallback: "c" is passed over and
  // cache becomes /h/.cache. The runtime directory has no fallback below home and becomes nullopt.
  const Env relative{{"HOME", "/h"},
                     {"XDG_CACHE_HOME", "c"},
                     {"XDG_CONFIG_HOME", "f"},
                     {"XDG_DATA_HOME", "d"},
                     {"XDG_BIN_HOME", "b"},
                     {"XDG_RUNTIME_DIR", "run"}};
  using C = BaseDirCode;
  const CodeCase cases[] = {
      {C::cache, home, "/h/.cache"},
      {C::config, home, "/h/.config"},
      {C::data, home, "/h/.local/share"},
      {C::local_data, home, "/h/.local/share"},
      {C::temp, home, "/tmp"},
      {C::app_config, home, "/h/.config/com.ferrowind.desktop"},
      {C::app_data, home, "/h/.local/share/com.ferrowind.desktop"},
      {C::app_local_data, home, "/h/.local/share/com.ferrowind.desktop"},
      {C::app_cache, home, "/h/.cache/com.ferrowind.desktop"},
      {C::app_log, home, "/h/.local/share/com.ferrowind.desktop/logs"},
      {C::executable, home, "/h/.local/bin"},
      {C::font, home, "/h/.local/share/fonts"},
      {C::home, home, "/h"},
      {C::runtime, home, std::nullopt},
      {C::cache, xdg, "/xc"},
      {C::config, xdg, "/xf"},
      {C::data, xdg, "/xd"},
      {C::temp, xdg, "/scratch"},
      {C::app_cache, xdg, "/xc/com.ferrowind.desktop"},
      {C::app_log, xdg, "/xd/com.ferrowind.desktop/logs"},
      {C::executable, xdg, "/xb"},
      {C::font, xdg, "/xd/fonts"},
      {C::runtime, xdg, "/run/user/7"},
      // XDG variables count only when absolute.
      {C::cache, relative, "/h/.cache"},
      {C::config, relative, "/h/.config"},
      {C::app_data, relative, "/h/.local/share/com.ferrowind.desktop"},
      {C::executable, relative, "/h/.local/bin"},
      {C::runtime, relative, std::nullopt},
      // The account entry stands in for an unset or empty HOME.
      {C::home, {}, "/home/account"},
      {C::home, {{"HOME", ""}}, "/home/account"},
      {C::app_data, {{"HOME", ""}}, "/home/account/.local/share/com.ferrowind.desktop"},
      {C::temp, {{"TMPDIR", ""}}, "/tmp"},
      // A home with a trailing slash gives no doubled separator.
      {C::cache, {{"HOME", "/h/"}}, "/h/.cache"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(resolve_base_directory(c.code, inputs(c.env)), c.want)
        << "code " << static_cast<int>(c.code) << " env " << testing::PrintToString(c.env);
}

TEST(BaseDirectory, NoHomeAnywhereMakesHomeBasedCodesUnknown) {
  // An empty environment together with no account entry leaves no source for a home.
  auto in = inputs({}, std::nullopt);
  for (auto code : {BaseDirCode::home, BaseDirCode::cache, BaseDirCode::app_data, BaseDirCode::document})
    EXPECT_EQ(resolve_base_directory(code, in), std::nullopt) << static_cast<int>(code);
  // Neither needs a home.
  EXPECT_EQ(resolve_base_directory(BaseDirCode::temp, in), "/tmp");
  EXPECT_EQ(resolve_base_directory(BaseDirCode::resource, in), "/usr/lib/Ferrowind");
}

TEST(BaseDirectory, UserDirectoriesComeFromTheConfigDirectorysFileReadOnEveryCall) {
  TempDir dir;
  const auto home = dir.path().string();
  Env env{{"HOME", home}};
  // Built before the file exists and used again after it is written, so the later answers can only
  // come from reading the file during the call.
  auto in = inputs(env);
  using C = BaseDirCode;
  // No file yet: none of them is known.
  EXPECT_EQ(resolve_base_directory(C::document, in), std::nullopt);
  // Each entry tries one parsing rule. $HOME is expanded only as a whole path piece, so
  // "$HOMEPublic" gives nothing; leading blanks are accepted, and \" inside the quotes becomes a
  // plain quote.
  write_file(dir.path() / ".config/user-dirs.dirs",
             "# written by xdg-user-dirs-update\n"
             "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
             "XDG_DOWNLOAD_DIR=\"/srv/downloads\"\n"
             "XDG_MUSIC_DIR=\"$HOME/Music\"\n"
             "XDG_MUSIC_DIR=\"$HOME/Tunes\"\n"
             "XDG_PICTURES_DIR=\"Pictures\"\n"
             "XDG_VIDEOS_DIR=$HOME/Videos\n"
             "  XDG_TEMPLATES_DIR=\"$HOME/My \\\"Templates\\\"\"\n"
             "XDG_PUBLICSHARE_DIR=\"$HOMEPublic\"\n");
  const struct {
    BaseDirCode code;
    std::optional<std::string> want;
  } cases[] = {
      {C::desktop, home + "/Desktop"},
      {C::download, "/srv/downloads"},
      {C::audio, home + "/Tunes"},  // the last match wins
      {C::picture, std::nullopt},   // neither absolute nor below $HOME
      {C::video, std::nullopt},     // not quoted
      {C::template_dir, home + "/My \"Templates\""},
      {C::public_share, std::nullopt},
      {C::document, std::nullopt},  // no entry
  };
  for (const auto& c : cases) EXPECT_EQ(resolve_base_directory(c.code, in), c.want) << static_cast<int>(c.code);

  // The file of XDG_CONFIG_HOME, when absolute, and read again.
  TempDir other;
  write_file(other.path() / "user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
  // inputs() copied the earlier map, so the new variable needs a new inputs(env) to be seen. $HOME
  // inside the file still means the home directory, not the directory the file is in.
  env["XDG_CONFIG_HOME"] = other.path().string();
  EXPECT_EQ(resolve_base_directory(C::document, inputs(env)), home + "/Papers");
  write_file(other.path() / "user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"/docs\"\n");
  EXPECT_EQ(resolve_base_directory(C::document, inputs(env)), "/docs");
}

TEST(BaseDirectory, ResourceDirectoryRulesInOrder) {
  TempDir dir;
  const fs::path root = dir.path();
  // Every call starts from fresh inputs, so an executable directory or APPDIR from one rule cannot
  // leak into the next.
  auto resource = [&](std::optional<std::string> exe_dir, std::optional<std::string> appdir) {
    auto in = inputs({{"HOME", "/h"}});
    in.executable_dir = std::move(exe_dir);
    in.appdir = std::move(appdir);
    return resolve_base_directory(BaseDirCode::resource, in);
  };

  // 1. A build-output directory below "target" (parent or grandparent) that
  // holds the build tool's lock marker.
  fs::create_directories(root / "target/debug");
  // An empty marker is enough. The call below also passes an APPDIR, which shows that this rule is
  // taken before the one for APPDIR.
  write_file(root / "target/debug/.build-lock", "");
  EXPECT_EQ(resource((root / "target/debug").string(), "/appdir"), (root / "target/debug").string());
  fs::create_directories(root / "target/x86_64/release");
  write_file(root / "target/x86_64/release/.build-lock", "");
  EXPECT_EQ(resource((root / "target/x86_64/release").string(), std::nullopt),
            (root / "target/x86_64/release").string());
  // Without the marker it is not one.
  fs::create_directories(root / "target/plain");
  EXPECT_EQ(resource((root / "target/plain").string(), std::nullopt), "/usr/lib/Ferrowind");

  // 2. ../lib/Ferrowind beside the executable's directory, canonical.
  fs::create_directories(root / "usr/bin");
  fs::create_directories(root / "usr/lib/Ferrowind");
  // The executable's directory is given through the link, but the expected path is the one below
  // "usr", with the link resolved. The library directory has to exist by then, or the rule would
  // not apply.
  fs::create_directory_symlink(root / "usr", root / "link");
  EXPECT_EQ(resource((root / "link/bin").string(), "/appdir"), fs::canonical(root / "usr/lib/Ferrowind").string());

  // 3. APPDIR followed by /usr/lib/Ferrowind, whether or not it exists.
  fs::create_directories(root / "bare/bin");
  // "bare" has no lib directory beside its bin, so the second rule finds nothing and APPDIR
  // decides.
  EXPECT_EQ(resource((root / "bare/bin").string(), "/mnt/app"), "/mnt/app/usr/lib/Ferrowind");

  // 4. The system's library directory.
  EXPECT_EQ(resource((root / "bare/bin").string(), std::nullopt), "/usr/lib/Ferrowind");
  EXPECT_EQ(resource(std::nullopt, std::nullopt), "/usr/lib/Ferrowind");
}

TEST(BaseDirectory, OutOfRangeReasonListsTheCodes) {
  // The rejected value is passed as text and repeated as it came. The path module's tests expect
  // the same wording after their "invalid args" prefix.
  EXPECT_EQ(base_dir_code_out_of_range("24"),
            "invalid value: 24, expected one of: 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, "
            "20, 21, 22, 23");
}

}  // namespace
}  // namespace zarvo
