// Runs runtime_test_app (a small application on the framework layer) as a
// child process under the display the test was started with.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

// POSIX leaves the declaration of environ to the program.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

struct Outcome {
  int status = -1;  // exit status, or -1 when killed
  std::string out;
  std::string err;
  std::vector<json> lines() const {
    std::vector<json> result;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
      // Parsing without exceptions: a line that is not JSON, such as a library's message on
      // stdout, comes back discarded and is skipped.
      auto value = json::parse(line, nullptr, false);
      if (!value.is_discarded()) result.push_back(value);
    }
    return result;
  }
  // The first reported line that has this key.
  json find(const std::string& key) const {
    for (auto& line : lines())
      if (line.contains(key)) return line[key];
    // A missing key gives null as well, so tests use null to mean that a line was never reported.
    return nullptr;
  }
};

// A file that does not exist yet reads as an empty string, and wait_for_records relies on that to
// keep polling.
std::string slurp(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// One object owns the directory and removes it at the end of its scope. A copy would remove it
// under the other's feet, so helpers take it by reference.
class TempDir {
 public:
  TempDir() {
    char tmpl[] = "/tmp/zarvo-gui-test-XXXXXX";
    path_ = mkdtemp(tmpl);
  }
  ~TempDir() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

struct Launch {
  std::string program = RUNTIME_TEST_APP;
  std::vector<std::string> args;
  std::map<std::string, std::optional<std::string>> env;  // nullopt: unset
  bool close_standard_streams = false;
};

// Starts the program with stdout and stderr in files of dir.
pid_t spawn(const Launch& launch, const fs::path& dir) {
  // A map holds each name once, so an override replaces the inherited value and does not stand
  // beside it.
  std::map<std::string, std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string kv = *e;
    auto eq = kv.find('=');
    // The first equals sign splits the entry, so a value that contains one stays whole.
    if (eq != std::string::npos) env[kv.substr(0, eq)] = kv.substr(eq + 1);
  }
  for (auto& [k, v] : launch.env) {
    if (v) env[k] = *v;
    else env.erase(k);
  }
  std::vector<std::string> env_texts;
  for (auto& [k, v] : env) env_texts.push_back(k + "=" + v);
  // Pointers are taken only once env_texts is complete; a later push_back could move the strings
  // and leave envp dangling. The same holds for argv below.
  std::vector<char*> envp;
  for (auto& t : env_texts) envp.push_back(t.data());
  envp.push_back(nullptr);
  std::vector<std::string> argv_texts{launch.program};
  argv_texts.insert(argv_texts.end(), launch.args.begin(), launch.args.end());
  std::vector<char*> argv;
  for (auto& a : argv_texts) argv.push_back(a.data());
  argv.push_back(nullptr);

  fs::path out = dir / "stdout", err = dir / "stderr";
  // Everything that allocates is done before the fork, so the child makes only system calls until
  // execve.
  pid_t pid = fork();
  if (pid == 0) {
    if (launch.close_standard_streams) {
      // With 0, 1 and 2 closed no output files are made either, so a program started this way has
      // to report by another route.
      close(0);
      close(1);
      close(2);
    } else {
      int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(o, 1);
      dup2(e, 2);
      close(o);
      close(e);
    }
    execve(argv[0], argv.data(), envp.data());
    // Reached only when execve failed; 127 then shows up as the exit status.
    _exit(127);
  }
  return pid;
}

Outcome run(const Launch& launch, const fs::path& dir) {
  pid_t pid = spawn(launch, dir);
  Outcome outcome;
  // Bounded: a child that hangs is killed and the test fails on its status.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  int status = 0;
  for (;;) {
    // WNOHANG gives 0 while the child still runs, so the loop can watch the deadline.
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      // This wait reaps the killed child and fills status with its death by signal, which becomes
      // -1 below.
      waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // Read after the child has ended, so everything it wrote itself is in the files.
  outcome.out = slurp(dir / "stdout");
  outcome.err = slurp(dir / "stderr");
  return outcome;
}

// Waits (bounded) for the restarted program's record.
std::vector<json> wait_for_records(const fs::path& record) {
  // 1500 tries of 20 ms bound the wait to about 30 seconds.
  for (int i = 0; i < 1500; ++i) {
    std::string text = slurp(record);
    if (!text.empty() && text.back() == '\n') {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));  // a second start would show by now
      std::vector<json> lines;
      // The file is read again after the pause, so a second record written meanwhile is included.
      // An unreadable line is kept as a discarded value and still counts as a start.
      std::istringstream in(slurp(record));
      for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line, nullptr, false));
      return lines;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return {};
}

// Application data goes below the temporary directory. The two unset variables would otherwise
// reach the app from the caller's environment, and APPIMAGE changes what a restart starts.
std::map<std::string, std::optional<std::string>> isolated_env(const TempDir& dir) {
  return {{"XDG_DATA_HOME", (dir.path() / "data").string()},
          {"APPIMAGE", std::nullopt},
          {"ZARVO_WEBVIEW_AUTOMATION", std::nullopt}};
}

// The test app in one mode, with the isolated environment and any extras.
Outcome run_mode(const TempDir& dir, const char* mode,
                 const std::map<std::string, std::optional<std::string>>& extra = {}) {
  auto env = isolated_env(dir);
  env["ZARVO_TEST_MODE"] = mode;
  // Extras come last, so they can override the isolated defaults.
  for (auto& [k, v] : extra) env[k] = v;
  return run({RUNTIME_TEST_APP, {}, env}, dir.path());
}

TEST(RuntimeGui, WindowIsMadeAndScriptsSentBeforeTheFirstCommitRunInOrderAfterIt) {
  TempDir dir;
  Outcome o = run_mode(dir, "window");
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.find("probe_setup"), (json{{"k", 1}}));
  EXPECT_EQ(o.find("registered"), (json{true, true}));
  EXPECT_EQ(o.find("run_event"), "ready");
  json order = o.find("order");
  ASSERT_TRUE(order.is_array()) << o.out;
  std::vector<std::string> main_side, worker_side;
  // The main thread and the worker send without agreeing on an order, so the entries are split by
  // first letter and each side is checked alone: m1, w1, m2, w2 passes, m2 before m1 fails.
  for (auto& v : order) (v.get<std::string>()[0] == 'm' ? main_side : worker_side).push_back(v);
  EXPECT_EQ(main_side, (std::vector<std::string>{"m1", "m2"}));
  EXPECT_EQ(worker_side, (std::vector<std::string>{"w1", "w2"}));
  // The bridge's scripts were injected at document start.
  EXPECT_EQ(o.find("bridge"), (json{true, {{"currentWindow", {{"label", "main"}}}, {"currentWebview", {{"label", "main"}}}}}));
  // The whole line is kept because find returns one key's value, and current_url has to come from
  // the same report.
  json finished = nullptr;
  for (auto& line : o.lines())
    if (line.contains("finished_url")) finished = line;
  ASSERT_TRUE(finished.is_object()) << o.out;
  EXPECT_EQ(finished["current_url"].get<std::string>().rfind("data:text/html,", 0), 0u);
  json after = o.find("after_hash");
  ASSERT_TRUE(after.is_object()) << o.out;
  EXPECT_EQ(after["current_url"], after["href"]);
  EXPECT_NE(after["current_url"].get<std::string>().find("#frag"), std::string::npos);
  // The data directory: created, private, with the cookie file's home.
  fs::path data = dir.path() / "data" / "com.example.zarvo-runtime-test";
  EXPECT_TRUE(fs::is_directory(data));
  // Exactly 0700: no bit for group or others.
  EXPECT_EQ(fs::status(data).permissions() & fs::perms::all, fs::perms::owner_all);
  // The Exit run event came last.
  EXPECT_EQ(o.lines().back(), (json{{"run_event", "exit"}}));
}

TEST(RuntimeGui, WindowKeepsItsLogicalSizeTitleIconAndBackgroundAtScaleTwo) {
  TempDir dir;
  Outcome o = run_mode(dir, "window", {{"GDK_SCALE", "2"}});
  ASSERT_EQ(o.status, 0) << o.err;
  json window = o.find("window");
  ASSERT_TRUE(window.is_object()) << o.out;
  // GTK sizes are logical, so the window still reads 640 by 480 although each unit covers two
  // device pixels a side.
  EXPECT_EQ(window["size"], (json{640, 480}));
  EXPECT_EQ(window["scale"], 2);
  EXPECT_EQ(window["title"], "Runtime Test");
  EXPECT_EQ(window["icon"], (json{2, 2}));
  EXPECT_EQ(window["view_background"], (json{18, 18, 18, 255}));
}

TEST(RuntimeGui, BackSideButtonIsASyntheticEventAndGoesBackUnlessPrevented) {
  TempDir dir;
  Outcome o = run_mode(dir, "side-buttons");
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.find("on_page_b"), true);
  // Each entry is type, button, buttons and detail. Back is button 3 and adds 8 to buttons while
  // held. Five events went in, but GDK's extra double-press event adds no entry, so two presses
  // and two releases give four.
  EXPECT_EQ(o.find("seen"), (json{"down:3:8:1", "up:3:0:1", "down:3:8:2", "up:3:0:2"}));
  // The page prevented the default, so the view is still on page b.
  EXPECT_EQ(o.find("url_after_prevented").get<std::string>().find("page b") != std::string::npos, true);
  EXPECT_EQ(o.find("went_back"), true);
}

TEST(RuntimeGui, RestartStartsTheResolvedExecutableOnceWithTheSameArguments) {
  TempDir dir;
  fs::path link = dir.path() / "link-to-app";
  // Starting through a link separates the resolved path expected below from the path the program
  // was called by.
  fs::create_symlink(RUNTIME_TEST_APP, link);
  fs::path record = dir.path() / "record";
  auto env = isolated_env(dir);
  env["ZARVO_TEST_MODE"] = "restart";
  env["ZARVO_TEST_RECORD"] = record.string();
  // The space and the empty last argument would be lost if the restart passed its arguments
  // through an unquoted command line.
  Outcome o = run({link.string(), {"one", "two words", ""}, env}, dir.path());
  EXPECT_EQ(o.status, 0) << o.err;
  // The restarted program is not a direct child of this test, so waitpid cannot follow it; its
  // record file is polled instead.
  auto records = wait_for_records(record);
  ASSERT_EQ(records.size(), 1u) << slurp(record);
  EXPECT_EQ(records[0]["exe"], fs::canonical(RUNTIME_TEST_APP).string());
  EXPECT_EQ(records[0]["args"], (json{"one", "two words", ""}));
}

TEST(RuntimeGui, RestartPrefersAppimage) {
  TempDir dir;
  fs::path appimage = dir.path() / "Fake.AppImage";
  // A copy, not a link: /proc/self/exe of the new process would resolve a link to the original,
  // and the two programs could not be told apart.
  fs::copy_file(RUNTIME_TEST_APP, appimage);
  fs::permissions(appimage, fs::perms::owner_all);
  fs::path record = dir.path() / "record";
  auto env = isolated_env(dir);
  env["ZARVO_TEST_MODE"] = "restart";
  env["ZARVO_TEST_RECORD"] = record.string();
  env["APPIMAGE"] = appimage.string();
  Outcome o = run({RUNTIME_TEST_APP, {"--flag"}, env}, dir.path());
  EXPECT_EQ(o.status, 0) << o.err;
  auto records = wait_for_records(record);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0]["exe"], fs::canonical(appimage).string());
  EXPECT_EQ(records[0]["args"], (json{"--flag"}));
}

TEST(RuntimeGui, PreludeOpensClosedStandardStreamsAndIgnoresSigpipe) {
  TempDir dir;
  fs::path record = dir.path() / "record";
  Launch launch;
  launch.env = {{"ZARVO_TEST_MODE", "prelude"}, {"ZARVO_TEST_RECORD", record.string()},
                {"SSL_CERT_FILE", std::nullopt}, {"SSL_CERT_DIR", "/custom/certs"}};
  // The app has no usable stdout in this case, so its findings come through the record file.
  launch.close_standard_streams = true;
  Outcome o = run(launch, dir.path());
  ASSERT_EQ(o.status, 0);
  json r = json::parse(slurp(record), nullptr, false);
  ASSERT_TRUE(r.is_object());
  // An open takes the lowest free number, so with these slots left empty a later file could become
  // stdout and receive stray output.
  EXPECT_EQ(r["fds"], (json{"/dev/null", "/dev/null", "/dev/null"}));
  EXPECT_EQ(r["sigpipe_ignored"], true);
  EXPECT_EQ(r["ssl_cert_file"], "/etc/ssl/certs/ca-certificates.crt");
  EXPECT_EQ(r["ssl_cert_dir"], "/custom/certs");  // a value already set is kept
}

struct FatalRow {
  const char* name;
  const char* mode;
  // A value that begins with "@/" is a path inside the test's temporary directory, which does not
  // exist yet when the rows are built: "@/a-file" becomes a-file in that directory.
  std::map<std::string, std::optional<std::string>> env;
  const char* message;
};

class RuntimeFatal : public ::testing::TestWithParam<FatalRow> {};

TEST_P(RuntimeFatal, EndsWithStatus101AndTheMessage) {
  TempDir dir;
  // A plain file for the data_dir row, which uses it where a directory is needed and so gets error
  // 20.
  std::ofstream(dir.path() / "a-file") << "x";
  auto env = isolated_env(dir);
  env["ZARVO_TEST_MODE"] = GetParam().mode;
  for (auto& [k, v] : GetParam().env) {
    if (v && v->starts_with("@/")) env[k] = (dir.path() / v->substr(2)).string();
    else env[k] = v;
  }
  Outcome o = run({RUNTIME_TEST_APP, {}, env}, dir.path());
  EXPECT_EQ(o.status, 101);
  // Searched for within stderr, since GTK and other libraries may print there too.
  EXPECT_NE(o.err.find(GetParam().message), std::string::npos) << o.err;
  EXPECT_EQ(o.find("run_event"), nullptr);  // the start of the run never finished
}

// The last argument names each test after its row, so the names must be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Rows, RuntimeFatal,
    ::testing::Values(
        FatalRow{"no_display", "window", {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}},
                 "Failed to initialize gtk backend!: "},
        FatalRow{"bad_label", "bad-label", {},
                 "Failed to setup app: runtime error: Window labels must only include alphanumeric characters, "
                 "`-`, `/`, `:` and `_`."},
        FatalRow{"data_dir", "window", {{"XDG_DATA_HOME", "@/a-file"}},
                 "Failed to setup app: Not a directory (os error 20)"},
        FatalRow{"plugin_setup", "bad-plugin", {}, "failed to initialize plugin `probe`: nope"},
        FatalRow{"plugin_setup_throws", "throwing-plugin", {},
                 "error while running runtime test: failed to initialize plugin `probe`: the set-up failed"},
        FatalRow{"start_up_hook_throws", "throwing-hook", {}, "Failed to setup app: the start of the run failed"},
        FatalRow{"off_main_thread", "off-main", {}, "the event loop must be created on the main thread"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
