// How long the X11 clipboard's release at the end of the run holds the exit
// up: after another program (xclip) has taken the clipboard, when there is
// nothing to hand over; with a clipboard manager that saves the text; with
// one that never answers; and with none at all.  The last two are bounded by
// the hand-over limit.  Each iteration opens a clipboard of its own, writes
// a text, prepares the case and times release() alone.
//
// Needs an X server of its own ("DISPLAY"): run it through the bench-clipboard
// target, which starts one with xvfb-run.
#include <benchmark/benchmark.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gio/gio.h>

#include "plugins/clipboard/x11_clipboard.hpp"
#include "shell/base/glib_ptr.hpp"

namespace zarvo {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view shell_text = "ferrowind clipboard bench";

// A helper program, stopped and reaped when the owner goes.
class Helper {
 public:
  explicit Helper(std::vector<const char*> argv, GSubprocessFlags flags) {
    argv.push_back(nullptr);
    GError* error = nullptr;
    process_.reset(g_subprocess_newv(argv.data(), flags, &error));
    GErrorPtr owned(error);
    if (!process_) {
      failure_ = std::string(argv[0]) + ": " + error_text(error);
      return;
    }
    if (GInputStream* out = g_subprocess_get_stdout_pipe(process_.get()))
      lines_.reset(g_data_input_stream_new(out));
  }
  ~Helper() {
    if (!process_) return;
    g_subprocess_force_exit(process_.get());
    g_subprocess_wait(process_.get(), nullptr, nullptr);
  }
  Helper(const Helper&) = delete;
  Helper& operator=(const Helper&) = delete;

  const std::optional<std::string>& failure() const { return failure_; }

  // Blocks until the program prints a line starting with prefix; false when
  // its output ends first.
  bool wait_for(std::string_view prefix) {
    while (lines_) {
      GCharPtr line(g_data_input_stream_read_line_utf8(lines_.get(), nullptr, nullptr, nullptr));
      if (!line) return false;
      if (std::string_view(line.get()).starts_with(prefix)) return true;
    }
    return false;
  }

  // Gives the program text on its standard input and closes it.
  bool feed(std::string_view text) {
    GOutputStream* in = g_subprocess_get_stdin_pipe(process_.get());
    return in && g_output_stream_write_all(in, text.data(), text.size(), nullptr, nullptr, nullptr) &&
           g_output_stream_close(in, nullptr, nullptr);
  }

 private:
  GObjectPtr<GSubprocess> process_;
  GObjectPtr<GDataInputStream> lines_;
  std::optional<std::string> failure_;
};

// A connection of the bench's own, to watch who owns CLIPBOARD.
class SelectionWatch {
 public:
  SelectionWatch() : connection_(xcb_connect(nullptr, nullptr)) {
    if (xcb_connection_has_error(connection_)) return;
    constexpr std::string_view name = "CLIPBOARD";
    std::unique_ptr<xcb_intern_atom_reply_t, CFree<std::free>> reply(xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(name.size()), name.data()), nullptr));
    if (reply) clipboard_ = reply->atom;
  }
  ~SelectionWatch() { xcb_disconnect(connection_); }
  SelectionWatch(const SelectionWatch&) = delete;
  SelectionWatch& operator=(const SelectionWatch&) = delete;

  bool usable() const { return clipboard_ != XCB_NONE; }

  xcb_window_t owner() {
    std::unique_ptr<xcb_get_selection_owner_reply_t, CFree<std::free>> reply(xcb_get_selection_owner_reply(
        connection_, xcb_get_selection_owner(connection_, clipboard_), nullptr));
    return reply ? reply->owner : XCB_NONE;
  }

  // Waits, at most a few seconds, for an owner other than the one given.
  std::optional<xcb_window_t> wait_for_owner_other_than(xcb_window_t previous) {
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < deadline) {
      if (xcb_window_t now = owner(); now != XCB_NONE && now != previous) return now;
      std::this_thread::sleep_for(1ms);
    }
    return std::nullopt;
  }

 private:
  xcb_connection_t* connection_;
  xcb_atom_t clipboard_ = XCB_NONE;
};

enum class Case { taken_by_xclip, saving_manager, silent_manager, no_manager };

std::optional<const char*> manager_mode(Case c) {
  switch (c) {
    case Case::saving_manager: return "save";
    case Case::silent_manager: return "silent";
    default: return std::nullopt;
  }
}

void BM_Release(benchmark::State& state, Case c) {
  SelectionWatch watch;
  if (!watch.usable()) return state.SkipWithError("no X server: set DISPLAY (the bench-clipboard target does)");
  std::optional<Helper> manager;
  if (auto mode = manager_mode(c)) {
    manager.emplace(std::vector<const char*>{CLIPBOARD_MANAGER_TOOL, *mode}, G_SUBPROCESS_FLAGS_STDOUT_PIPE);
    if (manager->failure()) return state.SkipWithError(manager->failure()->c_str());
    if (!manager->wait_for("ready")) return state.SkipWithError("the clipboard manager did not start");
  }

  std::vector<double> samples_ms;
  for (auto _ : state) {
    const xcb_window_t earlier_owner = watch.owner();
    auto clipboard = open_x11_clipboard();
    if (!clipboard) return state.SkipWithError(clipboard.error().c_str());
    if (!(*clipboard)->write_text(shell_text)) return state.SkipWithError("the write failed");

    std::optional<Helper> taker;
    if (c == Case::taken_by_xclip) {
      // The server may answer the watch's query before it has run the
      // shell's flushed SetSelectionOwner: the shell's window is the first
      // new owner seen, not the owner right after the write.
      const auto shell_window = watch.wait_for_owner_other_than(earlier_owner);
      if (!shell_window) return state.SkipWithError("the write did not take the clipboard");
      taker.emplace(std::vector<const char*>{"xclip", "-i", "-selection", "clipboard", "-quiet"},
                    GSubprocessFlags(G_SUBPROCESS_FLAGS_STDIN_PIPE | G_SUBPROCESS_FLAGS_STDERR_SILENCE));
      if (taker->failure()) return state.SkipWithError(taker->failure()->c_str());
      if (!taker->feed("other") || !watch.wait_for_owner_other_than(*shell_window))
        return state.SkipWithError("xclip did not take the clipboard");
    }

    const auto start = std::chrono::steady_clock::now();
    (*clipboard)->release();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(elapsed.count());
    samples_ms.push_back(elapsed.count() * 1e3);

    // A figure for a hand-over that did not reach the manager would mean nothing.
    if (c == Case::saving_manager && !manager->wait_for("saved "))
      return state.SkipWithError("the manager saved nothing");
    if (c == Case::silent_manager && !manager->wait_for("request"))
      return state.SkipWithError("the manager was not asked");
  }

  std::sort(samples_ms.begin(), samples_ms.end());
  if (samples_ms.empty()) return;
  state.counters["median_ms"] = samples_ms[samples_ms.size() / 2];
  state.counters["max_ms"] = samples_ms.back();
}

struct Entry {
  const char* name;
  Case c;
  int iterations;
};

// The two cases that wait the limit run fewer times: each costs 100 ms.
constexpr Entry entries[] = {
    {"release/taken_by_xclip", Case::taken_by_xclip, 50},
    {"release/saving_manager", Case::saving_manager, 50},
    {"release/silent_manager", Case::silent_manager, 20},
    {"release/no_manager", Case::no_manager, 20},
};

}  // namespace
}  // namespace zarvo

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  for (const auto& entry : zarvo::entries) {
    benchmark::RegisterBenchmark(entry.name, zarvo::BM_Release, entry.c)
        ->Iterations(entry.iterations)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
