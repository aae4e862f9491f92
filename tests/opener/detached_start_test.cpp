// Detached starts of real programs: what the program receives (arguments,
// environment, null-device streams, no other descriptor, default signal
// handling, a session of its own away from the shell) and how a start that
// cannot execute is reported.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "plugins/detached_start.hpp"

namespace zarvo {
namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A scratch folder; the recording script writes report files into it.
struct Scratch {
  Scratch() {
    char name[] = "/tmp/detached-start-XXXXXX";
    dir = ::mkdtemp(name);
  }
  ~Scratch() { fs::remove_all(dir); }
  fs::path dir;

  // Waits for the script's last file, written by a rename.
  bool wait_for(const std::string& name) const {
    for (int i = 0; i < 1000; ++i) {
      if (fs::exists(dir / name)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
};

// sh records its arguments and the target variable, then its pid, and
// becomes a sleeping program whose descriptors and status the test reads
// from /proc while it lives.
constexpr const char* recorder =
    "d=\"$REPORT_DIR\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$d/args\";"
    " printf '%s' \"$OPENER_TARGET\" > \"$d/target\";"
    " echo $$ > \"$d/pid.tmp\"; mv \"$d/pid.tmp\" \"$d/pid\"; exec sleep 60";

std::string link_target(const fs::path& link) {
  std::error_code error;
  return fs::read_symlink(link, error).string();
}

std::string status_field(const std::string& status, const std::string& key) {
  std::istringstream in(status);
  for (std::string line; std::getline(in, line);)
    if (line.starts_with(key + ":")) {
      auto value = line.substr(key.size() + 1);
      value.erase(0, value.find_first_not_of(" \t"));
      return value;
    }
  return "";
}

TEST(DetachedStart, TheProgramGetsItsArgumentsNullStreamsAndNothingElseOfOurs) {
  Scratch scratch;
  ::setenv("REPORT_DIR", scratch.dir.c_str(), 1);
  // A descriptor without close-on-exec and a blocked signal on this thread,
  // and SIGPIPE ignored as in the shell: none of it may reach the program.
  const int leaky = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(leaky, 3);
  sigset_t usr1;
  sigemptyset(&usr1);
  sigaddset(&usr1, SIGUSR1);
  ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &usr1, nullptr), 0);
  auto* previous_pipe = ::signal(SIGPIPE, SIG_IGN);

  auto started = start_detached(
      {"sh", {"sh", "-c", recorder, "sh", "--help", "two words", "*"}, {{"OPENER_TARGET", "$(touch /tmp/x) 'q'"}}});

  ::signal(SIGPIPE, previous_pipe);
  pthread_sigmask(SIG_UNBLOCK, &usr1, nullptr);
  ::close(leaky);
  ASSERT_TRUE(started) << started.error();
  ASSERT_TRUE(scratch.wait_for("pid"));
  const long pid = std::stol(read_file(scratch.dir / "pid"));
  const fs::path proc = "/proc/" + std::to_string(pid);
  for (int i = 0; i < 1000 && read_file(proc / "comm") != "sleep\n"; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(read_file(proc / "comm"), "sleep\n");

  EXPECT_EQ(read_file(scratch.dir / "args"), "--help\ntwo words\n*\n");
  EXPECT_EQ(read_file(scratch.dir / "target"), "$(touch /tmp/x) 'q'");
  std::vector<std::string> fds;
  for (const auto& entry : fs::directory_iterator(proc / "fd")) fds.push_back(entry.path().filename().string());
  std::sort(fds.begin(), fds.end());
  EXPECT_EQ(fds, (std::vector<std::string>{"0", "1", "2"}));
  for (const char* fd : {"0", "1", "2"}) EXPECT_EQ(link_target(proc / "fd" / fd), "/dev/null") << fd;
  const std::string status = read_file(proc / "status");
  const unsigned long ignored = std::stoul(status_field(status, "SigIgn"), nullptr, 16);
  EXPECT_EQ(ignored & (1ul << (SIGPIPE - 1)), 0u);
  EXPECT_EQ(std::stoul(status_field(status, "SigBlk"), nullptr, 16), 0u);

  // stat: "pid (comm) state ppid pgrp session ..."
  const std::string stat = read_file(proc / "stat");
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string state;
  long ppid = 0, pgrp = 0, session = 0;
  fields >> state >> ppid >> pgrp >> session;
  EXPECT_EQ(session, pid) << "the program leads a session of its own";
  EXPECT_NE(ppid, static_cast<long>(::getpid())) << "the program is re-parented away from the shell";
  ::kill(static_cast<pid_t>(pid), SIGKILL);
  ::unsetenv("REPORT_DIR");
}

TEST(DetachedStart, AStartThatCannotExecuteReportsTheSystemError) {
  Scratch scratch;
  const auto not_executable = scratch.dir / "plain-file";
  std::ofstream(not_executable) << "#!/bin/sh\n";
  const std::string nul_arg("a\0b", 3);
  struct Case {
    LaunchStep step;
    std::string expected;
  } cases[] = {
      {{"/nonexistent/program", {"program"}, {}}, "No such file or directory"},
      {{"no-such-program-on-path-8d1f", {"x"}, {}}, "No such file or directory"},
      {{not_executable.string(), {"plain-file"}, {}}, "Permission denied"},
      {{"sh", {"sh", "-c", nul_arg}, {}}, "argument contains a NUL character"},
      {{"sh", {"sh"}, {{"OPENER_TARGET", nul_arg}}}, "argument contains a NUL character"},
  };
  for (const auto& c : cases) {
    auto started = start_detached(c.step);
    ASSERT_FALSE(started) << c.step.program;
    EXPECT_EQ(started.error(), c.expected) << c.step.program;
  }
}

TEST(DetachedStart, ThePlanStopsAtTheFirstProgramThatStartsElseGivesTheLastError) {
  Scratch scratch;
  const auto mark = scratch.dir / "ran";
  const LaunchStep missing{"/nonexistent/first", {"first"}, {}};
  const LaunchStep marker{"sh", {"sh", "-c", "echo >> \"$0\"", mark.string()}, {}};
  const LaunchStep denied{"/dev/null", {"null"}, {}};

  EXPECT_TRUE(run_launch_plan({missing, marker, marker}));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(read_file(mark), "\n") << "only the first program that starts runs";

  auto none = run_launch_plan({missing, denied});
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(), "Permission denied");
}

}  // namespace
}  // namespace zarvo
