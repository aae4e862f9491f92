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

// Passed on to a child when the caller gives no environment of its own.
extern char** environ;

namespace {

using namespace zarvo_test;

// The caller owns both parts: it has to wait for pid and close out, the reading end of the child's
// standard output.
struct Child {
  pid_t pid = -1;
  int out = -1;
};

// Starts a program with its standard output on a pipe. The first argument must be a path, since
// posix_spawn does not search PATH, and an empty env means that the child inherits this process's
// environment.
Child spawn_with_output(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
  std::vector<char*> args, envp;
  // The arrays point into the caller's strings, which outlive the spawn call. The cast only
  // satisfies the signature; posix_spawn does not write to them.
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
  // The parent must drop its writing end, or read_all would never see the end of the output after
  // the child has exited.
  close(fds[1]);
  child.out = fds[0];
  return child;
}

// Reads byte by byte so that nothing after the newline is consumed. At the end of the output it
// returns what it has, which is an empty string for a child that printed nothing.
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
  // The two contents differ in size, letter and ending, so a half-written or mixed file equals
  // neither of them.
  const std::string old_bytes(4 << 20, 'o');
  const std::string new_bytes = std::string(6 << 20, 'n') + "end";
  write_file(dir.path() / "package", new_bytes);
  // Relies on dir_synced being the last enumerator: a step added after it would not be covered by
  // the loop.
  const int steps = static_cast<int>(zarvo::ReplaceStep::dir_synced) + 1;
  for (int step = 0; step < steps; ++step) {
    auto target = dir.path() / "Ferrowind.AppImage";
    write_file(target, old_bytes);
    fs::permissions(target, static_cast<fs::perms>(0751));
    auto child = spawn_with_output({UPDATER_PROBE_DIR "/replace_probe", target.string(), (dir.path() / "package").string(),
                                    std::to_string(step)},
                                   {});
    // The probe prints this when it has reached the requested step. Waiting for the line ensures
    // that the kill lands there and not at some earlier moment.
    ASSERT_EQ(read_line(child.out), "PAUSED") << "step " << step;
    ASSERT_EQ(kill(child.pid, SIGKILL), 0);
    int status = 0;
    waitpid(child.pid, &status, 0);
    close(child.out);
    // Confirms that the signal ended the probe; one that had exited by itself would prove nothing
    // about an interruption.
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
  // 99 is beyond the last step, so the probe never pauses.
  auto child = spawn_with_output({UPDATER_PROBE_DIR "/replace_probe", target.string(), (dir.path() / "package").string(), "99"}, {});
  EXPECT_EQ(read_line(child.out), "DONE");
  waitpid(child.pid, nullptr, 0);
  close(child.out);
  EXPECT_EQ(text_of(target), new_bytes);
}

// The two system-package methods: the marker value that selects each, what
// the package manager is given, and a package it accepts.
struct SystemMethodCase {
  const char* name;
  const char* marker;
  const char* program;  // with its option
  // Together with dir_prefix this gives the path handed to the package manager, for example
  // zarvo_deb_update, six generated characters, then /package.deb.
  const char* file_name;
  const char* dir_prefix;
  std::string package;
};

std::string rpm_package() {
  std::string p = "\xED\xAB\xEE\xDB";
  p.resize(97, '\0');  // the shortest accepted
  return p;
}

const SystemMethodCase system_methods[] = {
    {"Debian", "__ZARVO_BUNDLE_TYPE_VAR_DEB", "dpkg -i", "package.deb", "zarvo_deb_update",
     "!<arch>\ndebian-binary   0  0 0 100644 4 `\n2.0\n"},
    {"Rpm", "__ZARVO_BUNDLE_TYPE_VAR_RPM", "rpm -U", "package.rpm", "zarvo_rpm_update", rpm_package()},
};

// Stand-ins for pkexec, zenity, kdialog and sudo: each logs its arguments,
// pkexec keeps a copy of the package file it was given, and sudo logs what
// it read on standard input and whether the password reached its
// environment; each exits with the status in <name>.status.  The probe is a
// copy of the helper with the package-kind marker patched to the method's.
class SystemPackageMethod : public ::testing::TestWithParam<SystemMethodCase> {
 protected:
  void SetUp() override {
    bin_ = dir_.path() / "bin";
    tmp_ = dir_.path() / "tmp";
    fs::create_directories(bin_);
    fs::create_directories(tmp_);
    log_ = dir_.path() / "calls.log";
    for (const char* name : {"pkexec", "zenity", "kdialog", "sudo"}) {
      // The status is read from a file at run time, so a test can set it after the script is
      // written. A program without a status file exits with 1, that is, it counts as failed.
      std::string script = "#!/bin/sh\n"
                           "status=$(cat \"$STANDIN_DIR/" + std::string(name) + ".status\" 2>/dev/null || echo 1)\n"
                           "echo \"" + name + " $*\" >> \"$STANDIN_LOG\"\n";
      // The third argument is the package path, after the program and its option. It has to be
      // copied now, because the working directory is removed before install returns.
      if (std::string(name) == "pkexec") script += "cp \"$3\" \"$STANDIN_DIR/pkexec.seen\"\n";
      // With -S the password is read as one raw line, so surrounding spaces would show up in the
      // log. The noise on standard output would reach the result line if the installer let sudo's
      // output through.
      if (std::string(name) == "sudo")
        script += "if [ \"$1\" = \"-S\" ]; then IFS= read -r pw; echo \"stdin:$pw\" >> \"$STANDIN_LOG\"; "
                  "env | grep -q \"$pw\" && echo \"ENV LEAK\" >> \"$STANDIN_LOG\"; echo noise; echo noise >&2; fi\n";
      if (std::string(name) == "zenity" || std::string(name) == "kdialog")
        script += "cat \"$STANDIN_DIR/" + std::string(name) + ".out\" 2>/dev/null\n";
      script += "exit $status\n";
      write_file(bin_ / name, script);
      fs::permissions(bin_ / name, static_cast<fs::perms>(0755));
    }
    probe_ = dir_.path() / "system_install_probe";
    auto bytes = read_file(UPDATER_PROBE_DIR "/system_install_probe");
    // Both markers have the same length, so patching moves nothing else in the executable and it
    // still runs.
    const std::string from = "__ZARVO_BUNDLE_TYPE_VAR_APP", to = GetParam().marker;
    std::string text(bytes.begin(), bytes.end());
    int patched = 0;
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + 1), ++patched)
      text.replace(at, to.size(), to);
    // If no marker was found, the probe would still act as an AppImage and the tests would
    // exercise the wrong method.
    ASSERT_GE(patched, 1);
    write_file(probe_, text);
    fs::permissions(probe_, static_cast<fs::perms>(0755));
  }
  // The .out file holds what a password dialog prints, and it is written only when there is
  // something to print.
  void set(const std::string& name, int status, const std::string& out = "") {
    write_file(dir_.path() / (name + ".status"), std::to_string(status));
    if (!out.empty()) write_file(dir_.path() / (name + ".out"), out);
  }
  // Runs the patched probe on the package and returns the first line it prints, "OK" or "ERR:
  // ...". The log is emptied first, so calls() afterwards shows this run alone.
  std::string install(const std::string& package) {
    write_file(dir_.path() / "package", package);
    write_file(log_, std::string());
    auto child = spawn_with_output({probe_.string(), (dir_.path() / "package").string(), (dir_.path() / "app.AppImage").string()},
                                   {"PATH=" + bin_.string() + ":/usr/bin:/bin", "TMPDIR=" + tmp_.string(),
                                    "HOME=" + dir_.path().string(), "STANDIN_DIR=" + dir_.path().string(),
                                    "STANDIN_LOG=" + log_.string()});
    // The output is drained before the wait; a child blocked on a full pipe would otherwise never
    // exit.
    std::string out = read_all(child.out);
    waitpid(child.pid, nullptr, 0);
    close(child.out);
    // Nothing is left in the working location, whatever the outcome.
    EXPECT_EQ(fs::directory_iterator(tmp_), fs::directory_iterator());
    return out.substr(0, out.find('\n'));
  }
  // Returns the log line by line. The "stdin:" and "ENV LEAK" lines count as entries too, which
  // the expected sizes below take into account.
  std::vector<std::string> calls() {
    std::vector<std::string> out;
    std::ifstream in(log_);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }
  // The path is the last word of the call, which holds as long as it contains no space.
  std::string package_path_in(const std::string& call) {
    auto at = call.rfind(' ');
    return call.substr(at + 1);
  }
  // "<runner> <program> <option> <tmp>/<prefix>XXXXXX/<file name>"
  void expect_call(const std::string& call, const std::string& runner) {
    const auto& m = GetParam();
    const std::string head = runner + " " + m.program + " " + (tmp_ / m.dir_prefix).string();
    EXPECT_TRUE(call.starts_with(head)) << call;
    EXPECT_TRUE(call.ends_with(std::string("/") + m.file_name)) << call;
    // The exact length leaves no room for extra arguments between the two ends already checked.
    // For package.deb the rest is 6 + 1 + 11 = 18 characters.
    EXPECT_EQ(call.size(), head.size() + 6 + 1 + std::string(m.file_name).size()) << call;
  }

  TempDir dir_;
  fs::path bin_, tmp_, log_, probe_;
};

TEST_P(SystemPackageMethod, NotItsPackageFormatIsRefusedBeforeAnyProgram) {
  set("pkexec", 0);
  EXPECT_EQ(install("an AppImage, not a system package"), "ERR: invalid updater binary format");
  // The other method's valid package is not this one's either.
  const auto& other = GetParam().package == system_methods[0].package ? system_methods[1] : system_methods[0];
  EXPECT_EQ(install(other.package), "ERR: invalid updater binary format");
  EXPECT_TRUE(calls().empty());
}

TEST_P(SystemPackageMethod, PkexecFirst) {
  set("pkexec", 0);
  EXPECT_EQ(install(GetParam().package), "OK");
  auto c = calls();
  ASSERT_EQ(c.size(), 1u);
  expect_call(c[0], "pkexec");
  // The copy was made while pkexec ran, so it shows that the complete package was on disk by then.
  EXPECT_EQ(text_of(dir_.path() / "pkexec.seen"), GetParam().package);
}

TEST_P(SystemPackageMethod, ZenityPasswordGoesToSudoOnStandardInputOnly) {
  set("pkexec", 126);
  set("zenity", 0, "  s3cret pass \n");
  set("sudo", 0);
  EXPECT_EQ(install(GetParam().package), "OK");
  auto c = calls();
  // Three calls and the line sudo read. A password found in sudo's environment would add a fifth
  // line.
  ASSERT_EQ(c.size(), 4u) << testing::PrintToString(c);
  expect_call(c[0], "pkexec");
  EXPECT_EQ(c[1], "zenity --password --title=Authentication Required --text=Enter your password to install the update:");
  expect_call(c[2], "sudo -S");
  // The dialog printed "  s3cret pass " with a newline. The outer spaces are gone and the inner
  // one is kept, and since the script reads the line raw, the trimming happened before sudo was
  // given it.
  EXPECT_EQ(c[3], "stdin:s3cret pass");
  for (const auto& line : {c[0], c[1], c[2]}) EXPECT_EQ(line.find("s3cret"), std::string::npos);
}

// A dialog that ends well with nothing typed gave the empty password: no
// second dialog, and sudo reads an empty line.
TEST_P(SystemPackageMethod, AnEmptyPasswordIsStillAPassword) {
  set("pkexec", 1);
  set("zenity", 0, " \n");
  set("kdialog", 0, "pw\n");
  set("sudo", 0);
  EXPECT_EQ(install(GetParam().package), "OK");
  auto c = calls();
  ASSERT_GE(c.size(), 4u) << testing::PrintToString(c);
  EXPECT_TRUE(c[1].starts_with("zenity --password")) << c[1];
  expect_call(c[2], "sudo -S");
  EXPECT_EQ(c[3], "stdin:");
  for (const auto& line : c) EXPECT_FALSE(line.starts_with("kdialog")) << line;
}

TEST_P(SystemPackageMethod, FullOrderEndingWithPlainSudo) {
  set("pkexec", 1);
  set("zenity", 1);
  set("kdialog", 0, "pw\n");
  // sudo -S fails, plain sudo succeeds.
  write_file(bin_ / "sudo", std::string("#!/bin/sh\necho \"sudo $*\" >> \"$STANDIN_LOG\"\n"
                                        "if [ \"$1\" = \"-S\" ]; then IFS= read -r pw; echo \"stdin:$pw\" >> \"$STANDIN_LOG\"; exit 1; fi\n"
                                        "exit 0\n"));
  EXPECT_EQ(install(GetParam().package), "OK");
  auto c = calls();
  // Five calls and one "stdin:" line: kdialog is asked only after zenity fails, and plain sudo
  // runs only after sudo -S has failed.
  ASSERT_EQ(c.size(), 6u) << testing::PrintToString(c);
  expect_call(c[0], "pkexec");
  EXPECT_TRUE(c[1].starts_with("zenity --password"));
  EXPECT_EQ(c[2], "kdialog --password Enter your password to install the update:");
  expect_call(c[3], "sudo -S");
  EXPECT_EQ(c[4], "stdin:pw");
  expect_call(c[5], "sudo");
  // The same path in the first and last call shows that one copy of the package serves all the
  // attempts and is not removed between them.
  EXPECT_EQ(package_path_in(c[0]), package_path_in(c[5]));
}

TEST_P(SystemPackageMethod, WithoutAPasswordPlainSudoDecides) {
  set("pkexec", 1);
  set("zenity", 1);
  set("kdialog", 1);
  set("sudo", 1);
  EXPECT_EQ(install(GetParam().package), "ERR: Failed to install package");
  auto c = calls();
  ASSERT_EQ(c.size(), 4u) << testing::PrintToString(c);
  // With no password from either dialog, sudo -S is left out, so the fourth call is already plain
  // sudo. Its failure is the one that ends the installation.
  expect_call(c[3], "sudo");
  for (const auto& line : c) EXPECT_EQ(line.find("ENV LEAK"), std::string::npos);
}

// Names each instance after its method, Debian or Rpm, where googletest would otherwise number
// them.
INSTANTIATE_TEST_SUITE_P(Markers, SystemPackageMethod, ::testing::ValuesIn(system_methods),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
