/*
 * Exercises pieces of the shell layer within the test process: start-up state, detached children,
 * the event-loop proxy, the automation gate, side-button scripts, click counting and URI lists.
 * The start-up tests only read state that has to be in place before main, so they prepare nothing.
 * The proxy tests send work, partly from other threads, and then iterate the default GLib main
 * context on the test thread until the results show. Waits for a detached child's file and for the
 * loop are bounded, so a lost result ends in a failed expectation, not a hang.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "shell/core/event_loop.hpp"
#include "shell/core/process_prelude.hpp"
#include "shell/core/restart.hpp"
#include "shell/side_buttons.hpp"
#include "shell/webview_automation.hpp"
#include "shell/webview_drag.hpp"

namespace zarvo {
namespace {

TEST(Prelude, RanBeforeMain) {
  // SIGPIPE is ignored in this process.
  struct sigaction current{};
  // A null new action leaves the disposition alone and only reads it.
  sigaction(SIGPIPE, nullptr, &current);
  EXPECT_EQ(current.sa_handler, SIG_IGN);
  // Presence is all that is checked here, because the values may come from the environment the
  // tests were started in.
  EXPECT_NE(std::getenv("SSL_CERT_FILE"), nullptr);
  EXPECT_NE(std::getenv("SSL_CERT_DIR"), nullptr);
  ASSERT_FALSE(prelude::process_args().empty());
  const auto& exe = prelude::starting_executable();
  ASSERT_TRUE(exe.has_value()) << exe.error();
  EXPECT_EQ(*exe, std::filesystem::canonical("/proc/self/exe").string());
  // The first argument may be a relative path, so only the last path component is compared with
  // the resolved executable.
  EXPECT_EQ(std::filesystem::path(*exe).filename(), std::filesystem::path(prelude::process_args()[0]).filename());
}

TEST(Prelude, ForkedChildrenGetDefaultSigpipe) {
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    struct sigaction current{};
    sigaction(SIGPIPE, nullptr, &current);
    // An ignored signal stays ignored across fork, so a default disposition here means it was
    // reset for the child. _exit skips the parent's copied exit handlers and stdio buffers, and
    // the answer travels as the exit status.
    _exit(current.sa_handler == SIG_DFL ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Waits (bounded) for a file another process writes.
std::string wait_for_file(const std::filesystem::path& path) {
  // 500 tries with a pause of 10 ms each give up after about five seconds.
  for (int i = 0; i < 500; ++i) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    // The shell creates the file before printf fills it, so existence is not enough; the newline
    // is the last byte of the record.
    if (text.str().find('\n') != std::string::npos) return text.str();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Empty means the time ran out; the caller asserts on it.
  return {};
}

TEST(StartDetached, ChildGetsArgsDefaultSigpipeAndOnlyStandardStreams) {
  // mkdtemp writes the final name over the X's, so this has to be a writable array.
  char tmpl[] = "/tmp/zarvo-spawn-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  std::filesystem::path out = std::filesystem::path(tmpl) / "out";
  // A descriptor of ours without close-on-exec must not reach the child.
  int leaked = fcntl(1, F_DUPFD, 50);
  // F_DUPFD gives the lowest free number from 50 up, with close-on-exec cleared on the copy, so a
  // plain exec would pass it on.
  ASSERT_GE(leaked, 50);
  // $$ stays the pid of the started shell even inside $(...), so the signal mask and the
  // descriptor list are read from that shell and not from a subshell.
  std::string script = "sig=$(grep SigIgn /proc/$$/status | cut -f2); "
                       "fds=$(ls /proc/$$/fd | sort -n | tr '\\n' ' '); "
                       "printf '%s|%s|%s|%s\\n' \"$1\" \"$2\" \"$sig\" \"$fds\" > \"$3\"";
  // The word after the script becomes $0, so "one" is $1, "two words" is $2 and the output path is
  // $3.
  ASSERT_TRUE(start_detached({"/bin/sh", {"-c", script, "sh", "one", "two words", out.string()}}));
  close(leaked);
  std::string line = wait_for_file(out);
  ASSERT_FALSE(line.empty());
  std::vector<std::string> parts;
  std::stringstream ss(line.substr(0, line.find('\n')));
  for (std::string p; std::getline(ss, p, '|');) parts.push_back(p);
  ASSERT_EQ(parts.size(), 4u);
  EXPECT_EQ(parts[0], "one");
  EXPECT_EQ(parts[1], "two words");
  // SigIgn is a hexadecimal mask with bit n - 1 for signal n. SIGPIPE is 13 on Linux, so the bit
  // tested is 0x1000.
  unsigned long long ignored = std::stoull(parts[2], nullptr, 16);
  EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u);
  // 0, 1, 2 and the descriptor ls itself opens to read the directory.
  EXPECT_EQ(parts[3].rfind("0 1 2 ", 0), 0u) << parts[3];
  // tr left a space after each number, so the padded search for 50 cannot match inside a longer
  // number such as 150.
  EXPECT_EQ(parts[3].find(" " + std::to_string(leaked) + " "), std::string::npos) << parts[3];
  std::filesystem::remove_all(tmpl);
}

TEST(StartDetached, MissingProgramIsAFailure) {
  EXPECT_FALSE(start_detached({"/nonexistent/program", {}}));
}

// Iterates the default main context until done() or a bounded number of
// passes.
template <class F>
void iterate_until(F done) {
  // FALSE keeps a pass from blocking when nothing is pending, so done() is asked again. Giving up
  // is silent, which is why callers check their condition afterwards.
  for (int i = 0; i < 10000 && !done(); ++i) g_main_context_iteration(nullptr, FALSE), std::this_thread::yield();
}

TEST(EventLoopProxy, RunsWorkFromManyThreadsInSendOrderPerThread) {
  auto proxy = std::make_shared<EventLoopProxy>();
  std::vector<std::pair<int, int>> seen;
  constexpr int threads = 4, per_thread = 200;
  std::vector<std::thread> senders;
  for (int t = 0; t < threads; ++t)
    senders.emplace_back([&, t] {
      // t and i are captured by value because the task may run after the loop has moved on. seen
      // needs no lock: the tasks append to it on the thread that iterates the context.
      for (int i = 0; i < per_thread; ++i) proxy->send([&seen, t, i] { seen.emplace_back(t, i); });
    });
  for (auto& s : senders) s.join();
  iterate_until([&] { return seen.size() == threads * per_thread; });
  ASSERT_EQ(seen.size(), static_cast<std::size_t>(threads * per_thread));
  std::vector<int> next(threads, 0);
  // Threads may interleave, but each one's numbers must count up from 0: (0,0), (2,0), (0,1)
  // passes, while (0,1) ahead of (0,0) fails because next[0] is still 0.
  for (auto [t, i] : seen) {
    EXPECT_EQ(i, next[t]);
    next[t] = i + 1;
  }
}

TEST(EventLoopProxy, ExitRequestsCarryTheirCodeAndAClosedLoopTakesNothing) {
  auto proxy = std::make_shared<EventLoopProxy>();
  std::vector<int> codes;
  proxy->set_exit_handler([&](int code) { codes.push_back(code); });
  std::thread([&] { EXPECT_TRUE(proxy->request_exit(2147483647)); }).join();
  iterate_until([&] { return !codes.empty(); });
  ASSERT_EQ(codes, std::vector<int>{2147483647});
  bool ran = false;
  // Nothing iterates the context between this send and the close, so the task is still queued when
  // the loop closes.
  proxy->send([&] { ran = true; });
  proxy->close();
  EXPECT_TRUE(proxy->closed());
  EXPECT_FALSE(proxy->send([&] { ran = true; }));
  EXPECT_FALSE(proxy->request_exit(0));
  // The condition is never true, so all 10000 passes run and a task that survived the close would
  // have its chance to show.
  iterate_until([] { return false; });
  EXPECT_FALSE(ran);  // queued before the close, dropped with it
}

TEST(EventLoopProxy, ATaskThatThrowsDoesNotStopTheQueue) {
  auto proxy = std::make_shared<EventLoopProxy>();
  bool after = false;
  // An exception must not unwind through GLib's C frames; it has to end inside the proxy for the
  // second task to run.
  proxy->send([] { throw std::runtime_error("boom"); });
  proxy->send([&] { after = true; });
  iterate_until([&] { return after; });
  EXPECT_TRUE(after);
}

TEST(EventLoopProxy, RunEventsReachTheSink) {
  auto proxy = std::make_shared<EventLoopProxy>();
  std::vector<std::string> details;
  proxy->set_run_event_sink([&](const RunEvent& e) { details.push_back(e.detail + ":" + std::to_string(e.code)); });
  std::thread([&] { proxy->post_run_event(RunEvent{RunEventKind::device_event, {}, "key-pressed", 38}); }).join();
  iterate_until([&] { return !details.empty(); });
  EXPECT_EQ(details, std::vector<std::string>{"key-pressed:38"});
}

TEST(WebContextStore, AutomationOnlyForExactTrueAndTheFirstContext) {
  struct Row {
    const char* env;
    bool first;
    bool expected;
  };
  // The near misses differ from the accepted text by case, a trailing space or emptiness; nullptr
  // is an unset variable.
  const Row rows[] = {{"true", true, true},   {"true", false, false}, {"TRUE", true, false}, {"True", true, false},
                      {"", true, false},      {nullptr, true, false}, {"1", true, false},    {"true ", true, false}};
  for (const auto& row : rows)
    EXPECT_EQ(automation_allowed(row.env, row.first), row.expected) << (row.env ? row.env : "(unset)");
}

TEST(SideButtons, ScriptCarriesThePageEncoding) {
  // GDK numbers the side buttons 8 and 9, the DOM 3 and 4. In the DOM's buttons mask primary is 1
  // and back is 8, which makes the 9 expected below.
  SideButtonEvent press{true, 8, 10, 20, 110, 220, 1, GDK_CONTROL_MASK | GDK_BUTTON1_MASK};
  std::string script = side_button_script(press);
  EXPECT_NE(script.find("\"type\":\"mousedown\""), std::string::npos);
  EXPECT_NE(script.find("\"button\":3"), std::string::npos);
  EXPECT_NE(script.find("\"buttons\":9"), std::string::npos);  // primary held + back
  EXPECT_NE(script.find("\"ctrlKey\":true"), std::string::npos);
  EXPECT_NE(script.find("\"altKey\":false"), std::string::npos);
  SideButtonEvent release{false, 9, 1, 2, 3, 4, 2, GDK_SHIFT_MASK | GDK_MOD1_MASK | GDK_SUPER_MASK};
  script = side_button_script(release);
  EXPECT_NE(script.find("\"type\":\"mouseup\""), std::string::npos);
  EXPECT_NE(script.find("\"button\":4"), std::string::npos);
  // A released button no longer counts as held, and the modifier mask names no other one.
  EXPECT_NE(script.find("\"buttons\":0"), std::string::npos);
  EXPECT_NE(script.find("\"detail\":2"), std::string::npos);
  EXPECT_NE(script.find("\"metaKey\":true"), std::string::npos);
  EXPECT_NE(script.find("\"shiftKey\":true"), std::string::npos);
  EXPECT_NE(script.find("window.history.back()"), std::string::npos);
}

TEST(SideButtons, PressesInQuickSuccessionCountUpToThree) {
  struct Press {
    unsigned button;
    // A 32-bit clock that wraps: from 4294967200 to 100 is 196, inside the limit of 400, while
    // from 1000 back to 900 is 4294967196 as an unsigned difference, far outside it.
    std::uint32_t time;
    double x, y;
    int count;
  };
  // The rows pin both edges. A gap of exactly 400 already starts a new series, whereas a distance
  // of exactly 5 still counts: x from 5 to 11 is 6 and resets, then y from 5 to 0 continues to 2.
  // Distance is measured from the previous press, and a press of another button breaks the series
  // for both.
  const struct {
    const char* what;
    std::vector<Press> presses;
  } cases[] = {
      {"a series of three, then a fresh one", {{8, 1000, 5, 5, 1}, {8, 1300, 5, 5, 2}, {8, 1600, 8, 2, 3}, {8, 1700, 5, 5, 1}}},
      {"too slow", {{8, 1000, 5, 5, 1}, {8, 1400, 5, 5, 1}}},
      {"too far", {{8, 1000, 5, 5, 1}, {8, 1100, 11, 5, 1}, {8, 1200, 11, 0, 2}}},
      {"another button", {{8, 1000, 5, 5, 1}, {9, 1100, 5, 5, 1}, {8, 1200, 5, 5, 1}}},
      {"the clock wrapped", {{8, 4294967200u, 5, 5, 1}, {8, 100, 5, 5, 2}}},
      {"the clock went back", {{8, 1000, 5, 5, 1}, {8, 900, 5, 5, 1}}},
  };
  for (const auto& c : cases) {
    // A new counter for each case, so no series carries over into the next.
    ClickCounter counter;
    for (const auto& p : c.presses) EXPECT_EQ(counter.press(p.button, p.time, p.x, p.y, 400, 5), p.count) << c.what;
  }
}

TEST(Drag, PathsFromUriList) {
  // The list ends with a null pointer. An address that is no file is dropped without losing the
  // files around it, and %20 is decoded.
  const char* uris[] = {"file:///tmp/a%20b.txt", "https://example.com/x", "file:///etc/hosts", nullptr};
  EXPECT_EQ(paths_from_uris(uris), (std::vector<std::string>{"/tmp/a b.txt", "/etc/hosts"}));
  EXPECT_TRUE(paths_from_uris(nullptr).empty());
}

}  // namespace
}  // namespace zarvo
