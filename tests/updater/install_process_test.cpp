// Installation in separate processes: killed at each step of a replacement,
// and the Debian method with stand-in programs first on PATH.
#include <fstream>
#include <map>

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "test_support.hpp"
#include "updater/appimage_replace.hpp"

extern char** environ;

namespace {

using namespace zarvo_test;

struct Child {
  pid_t pid = -1;
  int out = -1;
};

Child spawn_with_output(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
  std::vector<char*> args, envp;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  Child child;
  EXPECT_EQ(posix_spawn(&child.pid, args[0], &actions, nullptr, args.data(), env.empty() ? environ : envp.data()), 0);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  child.out = fds[0];
  return child;
}

std::string read_line(int fd) {
  std::string line;
  char c;
  while (read(fd, &c, 1) == 1 && c != '\n') line += c;
  return line;
}

std::string read_all(int fd) {
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
  return out;
}

std::string text_of(const fs::path& p) {
  auto b = read_file(p);
  return {b.begin(), b.end()};
}

TEST(KilledReplacement, TargetIsAlwaysCompleteOldOrNew) {
  TempDir dir;
  const std::string old_bytes(4 << 20, 'o');
  const std::string new_bytes = std::string(6 << 20, 'n') + "end";
  write_file(dir.path() / "package", new_bytes);
  const int steps = static_cast<int>(zarvo::ReplaceStep::dir_synced) + 1;
  for (int step = 0; step < steps; ++step) {
    auto target = dir.path() / "Ferrowind.AppImage";
    write_file(target, old_bytes);
    fs::permissions(target, static_cast<fs::perms>(0751));
    auto child = spawn_with_output({UPDATER_PROBE_DIR "/replace_probe", target.string(), (dir.path() / "package").string(),
                                    std::to_string(step)},
                                   {});
    ASSERT_EQ(read_line(child.out), "PAUSED") << "step " << step;
    ASSERT_EQ(kill(child.pid, SIGKILL), 0);
    int status = 0;
    waitpid(child.pid, &status, 0);
    close(child.out);
    ASSERT_TRUE(WIFSIGNALED(status));
    auto now = text_of(target);
    EXPECT_TRUE(now == old_bytes || now == new_bytes) << "step " << step << ": " << now.size() << " bytes";
    // Up to the rename the old file stands; from the rename on the new one.
    EXPECT_EQ(now == new_bytes, step >= static_cast<int>(zarvo::ReplaceStep::renamed)) << "step " << step;
    struct stat st{};
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0751u) << "step " << step;
    fs::remove(target);
  }
  // Uninterrupted, the probe finishes.
  auto target = dir.path() / "Ferrowind.AppImage";
  write_file(target, old_bytes);
  auto child = spawn_with_output({UPDATER_PROBE_DIR "/replace_probe", target.string(), (dir.path() / "package").string(), "99"}, {});
  EXPECT_EQ(read_line(child.out), "DONE");
  waitpid(child.pid, nullptr, 0);
  close(child.out);
  EXPECT_EQ(text_of(target), new_bytes);
}

// Stand-ins for pkexec, zenity, kdialog and sudo: each logs its arguments,
// and sudo also what it read on standard input and whether the password
// reached its environment; each exits with the status in <name>.status.
class DebianMethod : public ::testing::Test {
 protected:
  void SetUp() override {
    bin_ = dir_.path() / "bin";
    tmp_ = dir_.path() / "tmp";
    fs::create_directories(bin_);
    fs::create_directories(tmp_);
    log_ = dir_.path() / "calls.log";
    for (const char* name : {"pkexec", "zenity", "kdialog", "sudo"}) {
      std::string script = "#!/bin/sh\n"
                           "status=$(cat \"$STANDIN_DIR/" + std::string(name) + ".status\" 2>/dev/null || echo 1)\n"
                           "echo \"" + name + " $*\" >> \"$STANDIN_LOG\"\n";
      if (std::string(name) == "sudo")
        script += "if [ \"$1\" = \"-S\" ]; then IFS= read -r pw; echo \"stdin:$pw\" >> \"$STANDIN_LOG\"; "
                  "env | grep -q \"$pw\" && echo \"ENV LEAK\" >> \"$STANDIN_LOG\"; echo noise; echo noise >&2; fi\n";
      if (std::string(name) == "zenity" || std::string(name) == "kdialog")
        script += "cat \"$STANDIN_DIR/" + std::string(name) + ".out\" 2>/dev/null\n";
      script += "exit $status\n";
      write_file(bin_ / name, script);
      fs::permissions(bin_ / name, static_cast<fs::perms>(0755));
    }
    // A copy of the probe with the package-kind marker set to the Debian value.
    probe_ = dir_.path() / "system_install_probe";
    auto bytes = read_file(UPDATER_PROBE_DIR "/system_install_probe");
    const std::string from = "__ZARVO_BUNDLE_TYPE_VAR_APP", to = "__ZARVO_BUNDLE_TYPE_VAR_DEB";
    std::string text(bytes.begin(), bytes.end());
    int patched = 0;
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + 1), ++patched)
      text.replace(at, to.size(), to);
    ASSERT_GE(patched, 1);
    write_file(probe_, text);
    fs::permissions(probe_, static_cast<fs::perms>(0755));
  }
  void set(const std::string& name, int status, const std::string& out = "") {
    write_file(dir_.path() / (name + ".status"), std::to_string(status));
    if (!out.empty()) write_file(dir_.path() / (name + ".out"), out);
  }
  std::string install(const std::string& package) {
    write_file(dir_.path() / "package", package);
    write_file(log_, std::string());
    auto child = spawn_with_output({probe_.string(), (dir_.path() / "package").string(), (dir_.path() / "app.AppImage").string()},
                                   {"PATH=" + bin_.string() + ":/usr/bin:/bin", "TMPDIR=" + tmp_.string(),
                                    "HOME=" + dir_.path().string(), "STANDIN_DIR=" + dir_.path().string(),
                                    "STANDIN_LOG=" + log_.string()});
    std::string out = read_all(child.out);
    waitpid(child.pid, nullptr, 0);
    close(child.out);
    EXPECT_TRUE(names_with_prefix(tmp_, "zarvo_deb_update").empty());
    return out.substr(0, out.find('\n'));
  }
  std::vector<std::string> calls() {
    std::vector<std::string> out;
    std::ifstream in(log_);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }
  std::string package_path_in(const std::string& call) {
    auto at = call.rfind(' ');
    return call.substr(at + 1);
  }

  TempDir dir_;
  fs::path bin_, tmp_, log_, probe_;
  const std::string deb_ = std::string("!<arch>\ndebian-binary   0  0 0 100644 4 `\n2.0\n");
};

TEST_F(DebianMethod, NotADebianArchiveIsRefusedBeforeAnyProgram) {
  set("pkexec", 0);
  EXPECT_EQ(install("an AppImage, not a .deb"), "ERR: invalid updater binary format");
  EXPECT_TRUE(calls().empty());
}

TEST_F(DebianMethod, PkexecFirst) {
  set("pkexec", 0);
  EXPECT_EQ(install(deb_), "OK");
  auto c = calls();
  ASSERT_EQ(c.size(), 1u);
  EXPECT_TRUE(c[0].starts_with("pkexec dpkg -i " + tmp_.string() + "/zarvo_deb_update")) << c[0];
  EXPECT_TRUE(c[0].ends_with("/package.deb")) << c[0];
}

TEST_F(DebianMethod, ZenityPasswordGoesToSudoOnStandardInputOnly) {
  set("pkexec", 126);
  set("zenity", 0, "  s3cret pass \n");
  set("sudo", 0);
  EXPECT_EQ(install(deb_), "OK");
  auto c = calls();
  ASSERT_EQ(c.size(), 4u) << testing::PrintToString(c);
  EXPECT_TRUE(c[0].starts_with("pkexec dpkg -i "));
  EXPECT_EQ(c[1], "zenity --password --title=Authentication Required --text=Enter your password to install the update:");
  EXPECT_TRUE(c[2].starts_with("sudo -S dpkg -i ")) << c[2];
  EXPECT_EQ(c[3], "stdin:s3cret pass");
  for (const auto& line : {c[0], c[1], c[2]}) EXPECT_EQ(line.find("s3cret"), std::string::npos);
}

TEST_F(DebianMethod, FullOrderEndingWithPlainSudo) {
  set("pkexec", 1);
  set("zenity", 1);
  set("kdialog", 0, "pw\n");
  // sudo -S fails, plain sudo succeeds.
  write_file(bin_ / "sudo", std::string("#!/bin/sh\necho \"sudo $*\" >> \"$STANDIN_LOG\"\n"
                                        "if [ \"$1\" = \"-S\" ]; then IFS= read -r pw; echo \"stdin:$pw\" >> \"$STANDIN_LOG\"; exit 1; fi\n"
                                        "exit 0\n"));
  EXPECT_EQ(install(deb_), "OK");
  auto c = calls();
  ASSERT_EQ(c.size(), 6u) << testing::PrintToString(c);
  EXPECT_TRUE(c[0].starts_with("pkexec dpkg -i "));
  EXPECT_TRUE(c[1].starts_with("zenity --password"));
  EXPECT_EQ(c[2], "kdialog --password Enter your password to install the update:");
  EXPECT_TRUE(c[3].starts_with("sudo -S dpkg -i "));
  EXPECT_EQ(c[4], "stdin:pw");
  EXPECT_TRUE(c[5].starts_with("sudo dpkg -i "));
  EXPECT_EQ(package_path_in(c[0]), package_path_in(c[5]));
}

TEST_F(DebianMethod, WithoutAPasswordPlainSudoDecides) {
  set("pkexec", 1);
  set("zenity", 1);
  set("kdialog", 1);
  set("sudo", 1);
  EXPECT_EQ(install(deb_), "ERR: Failed to install package");
  auto c = calls();
  ASSERT_EQ(c.size(), 4u) << testing::PrintToString(c);
  EXPECT_TRUE(c[3].starts_with("sudo dpkg -i "));
  for (const auto& line : c) EXPECT_EQ(line.find("ENV LEAK"), std::string::npos);
}

}  // namespace
