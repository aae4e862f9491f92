// The clipboard-manager plug-in on a recording back end: arguments, the
// opening kept once, errors passed through, the release at the end of the
// run; and the choice of back end when no desktop is reachable.
#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>

#include "plugins/clipboard/clipboard_errors.hpp"
#include "plugins/clipboard/clipboard_plugin.hpp"
#include "tests/support/module_rig.hpp"

namespace zarvo {
namespace {

using test_rig::Answer;

// What the back end saw, held by shared_ptr in both the fixture and the back end, so a test can
// still read it after the plug-in has let go of the back end.
struct Record {
  std::mutex mutex;
  std::vector<std::string> written;
  int openings = 0;
  int releases = 0;
  std::optional<std::string> write_error;
};

class RecordingClipboard : public ClipboardBackend {
 public:
  explicit RecordingClipboard(std::shared_ptr<Record> record) : record_(std::move(record)) {}
  std::expected<void, std::string> write_text(std::string_view text) override {
    std::lock_guard lock(record_->mutex);
    // The error is checked before the text is stored, so a failed write leaves no trace in
    // `written`.
    if (record_->write_error) return std::unexpected(*record_->write_error);
    record_->written.emplace_back(text);
    return {};
  }
  void release() override {
    std::lock_guard lock(record_->mutex);
    ++record_->releases;
  }

 private:
  std::shared_ptr<Record> record_;
};

// Builds a plug-in whose opener counts its calls and then gives either a RecordingClipboard or the
// chosen error. The opener holds `this`, so a Fixture must stay where it was built. It holds its
// own copy of open_error, because the parameter is gone once the constructor returns.
struct Fixture {
  explicit Fixture(std::optional<std::string> open_error = std::nullopt)
      : plugin([this, open_error]() -> ClipboardOpening {
          ++record->openings;
          if (open_error) return std::unexpected(*open_error);
          return std::make_unique<RecordingClipboard>(record);
        }) {
    // Expected to succeed even with an open_error: a clipboard that cannot be opened must not make
    // setup fail.
    EXPECT_TRUE(plugin.setup(rig.app, nullptr));
  }
  // Dereferences the result without a check, so it suits only a command the plug-in handles.
  // Unhandled commands go through rig.call directly.
  Answer write(nlohmann::json body) { return *rig.call(plugin, nullptr, "write_text", std::move(body)); }

  std::shared_ptr<Record> record = std::make_shared<Record>();
  test_rig::ModuleRig rig;
  // Declared last, so it is built after the record and the rig and destroyed before them.
  ClipboardManagerPlugin plugin;
};

TEST(ClipboardPlugin, WritesTheTextWithOrWithoutALabel) {
  Fixture f;
  EXPECT_EQ(f.plugin.name(), "clipboard-manager");
  EXPECT_EQ(f.write({{"text", "one"}}), Answer::ok("null"));
  EXPECT_EQ(f.write({{"text", "two"}, {"label", "ignored"}}), Answer::ok("null"));
  EXPECT_EQ(f.write({{"text", ""}}), Answer::ok("null"));
  // A NUL stays inside the text.
  EXPECT_EQ(f.write({{"text", std::string("a\0b", 3)}}), Answer::ok("null"));
  EXPECT_EQ(f.record->written, (std::vector<std::string>{"one", "two", "", std::string("a\0b", 3)}));
}

TEST(ClipboardPlugin, ArgumentsAreCheckedBeforeAnyWrite) {
  Fixture f;
  struct Case {
    nlohmann::json body;
    std::string error;
  };
  // The inner braces make a JSON object from a list of key and value pairs, so {{"text", 5}} is
  // {"text":5}. The empty object has to be spelled out, since plain {} would be null.
  const std::vector<Case> cases{
      {nlohmann::json::object(),
       "invalid args `text` for command `write_text`: command write_text missing required key text"},
      {{{"text", 5}},
       "invalid args `text` for command `write_text`: invalid type: integer `5`, expected a string"},
      {{{"text", "x"}, {"label", true}},
       "invalid args `label` for command `write_text`: invalid type: boolean `true`, expected a string"},
  };
  for (const auto& c : cases) EXPECT_EQ(f.write(c.body), Answer::error(c.error)) << c.body;
  // Holds for the third case too, whose text is valid: a wrong label stops the write although a
  // correct one has no effect on it.
  EXPECT_TRUE(f.record->written.empty());
}

TEST(ClipboardPlugin, OnlyCommandsOfItsOwnAreHandled) {
  Fixture f;
  for (const char* command : {"read_text", "write_html", "clear", "write_image", "read_image"})
    EXPECT_FALSE(f.rig.call(f.plugin, nullptr, command, "{}").has_value()) << command;
}

TEST(ClipboardPlugin, AFailedOpeningAnswersEveryWriteAndIsNotTriedAgain) {
  const std::string error = clipboard_error::unknown(clipboard_error::x11_unreachable);
  Fixture f(error);
  EXPECT_EQ(f.write({{"text", "a"}}), Answer::error(error));
  // A second setup must keep the first failure and not call the opener again, which the count of
  // one below confirms.
  EXPECT_TRUE(f.plugin.setup(f.rig.app, nullptr));
  EXPECT_EQ(f.write({{"text", "b"}}), Answer::error(error));
  EXPECT_EQ(f.record->openings, 1);
  f.plugin.on_run_event(f.rig.app, RunEvent{RunEventKind::exit, {}, {}});
  // The opening error outlasts the exit event. With a clipboard that did open, a write after exit
  // gets the handler_stopped error instead.
  EXPECT_EQ(f.write({{"text", "c"}}), Answer::error(error));
}

TEST(ClipboardPlugin, AWriteErrorReachesThePage) {
  Fixture f;
  f.record->write_error = std::string(clipboard_error::held_by_another_party);
  EXPECT_EQ(f.write({{"text", "a"}}), Answer::error(std::string(clipboard_error::held_by_another_party)));
}

TEST(ClipboardPlugin, TheExitEventReleasesOnceAndLaterWritesAreRefused) {
  Fixture f;
  // A requested exit is not yet the end of the run, so the clipboard must stay held; the release
  // comes with the exit event.
  f.plugin.on_run_event(f.rig.app, RunEvent{RunEventKind::exit_requested, {}, {}});
  EXPECT_EQ(f.record->releases, 0);
  f.plugin.on_run_event(f.rig.app, RunEvent{RunEventKind::exit, {}, {}});
  f.plugin.on_run_event(f.rig.app, RunEvent{RunEventKind::exit, {}, {}});
  EXPECT_EQ(f.record->releases, 1);
  EXPECT_EQ(f.write({{"text", "late"}}), Answer::error(clipboard_error::unknown(clipboard_error::handler_stopped)));
  EXPECT_TRUE(f.record->written.empty());
}

// Neither an X server nor a compositor: the X11 failure is what pages see,
// also when "WAYLAND_DISPLAY" names nothing that answers.
TEST(DesktopClipboard, WithoutAnyDisplayTheUnreachableServerIsReported) {
  const std::string unreachable = clipboard_error::unknown(clipboard_error::x11_unreachable);
  // All three are cleared because the session running the test may have set them, and a real
  // display would make the opening succeed.
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_SOCKET");
  unsetenv("WAYLAND_DISPLAY");
  auto plain = open_desktop_clipboard();
  ASSERT_FALSE(plain);
  EXPECT_EQ(plain.error(), unreachable);
  // An absolute path is used as the socket itself, while a bare name is looked up in
  // XDG_RUNTIME_DIR.
  for (const char* wayland : {"", "/nonexistent/wayland-socket", "wayland-none"}) {
    setenv("WAYLAND_DISPLAY", wayland, 1);
    auto opening = open_desktop_clipboard();
    ASSERT_FALSE(opening) << wayland;
    EXPECT_EQ(opening.error(), unreachable) << wayland;
  }
  unsetenv("WAYLAND_DISPLAY");
}

}  // namespace
}  // namespace zarvo
