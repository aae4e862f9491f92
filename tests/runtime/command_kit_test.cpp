// The module kit: where command rows run, that each call is answered once,
// the main-thread request and its two failures, target resolution, the
// argument reader's order, and the session-bus address.
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "shell/core/call_args.hpp"
#include "shell/core/call_target.hpp"
#include "shell/core/command_module.hpp"
#include "shell/core/session_bus.hpp"
#include "tests/support/module_rig.hpp"

namespace zarvo {
namespace {

using test_rig::Answer;
using test_rig::ModuleRig;
using nlohmann::json;
using nlohmann::ordered_json;

// The buffer starts zeroed, so a failed call gives an empty name. Linux keeps at most 15
// characters of a thread name, and "zarvo-blocking" has 14, so it comes back whole.
std::string current_thread_name() {
  char name[32] = {};
  pthread_getname_np(pthread_self(), name, sizeof name);
  return name;
}

// Where the row ran, as the answer: "main", "worker" or the thread's name.
CommandResult where_it_ran(const CommandCall& c) {
  if (c.app.on_main_thread()) return ordered_json("main");
  std::string name = current_thread_name();
  // "worker" stands for a thread that is neither the main one nor named like the blocking pool;
  // the worker's own name is not checked.
  return ordered_json(name == "zarvo-blocking" ? name : "worker");
}

class CommandKit : public ::testing::Test {
 protected:
  // Declared before `view`, whose initializer calls it: members are initialized in declaration
  // order.
  ModuleRig rig;
  WebviewRef view = rig.add_view("main", "main");
};

// The same function is put in three rows, so a differing answer can come only from the row's
// setting. A name without a row gives an empty result, not an error.
TEST_F(CommandKit, RunsEachRowWhereItSays) {
  CommandModule module("kit", CommandTable({
                                  {"on_main", RunsOn::main_thread, where_it_ran},
                                  {"on_worker", RunsOn::worker, where_it_ran},
                                  {"on_pool", RunsOn::blocking_pool, where_it_ran},
                              }));
  EXPECT_EQ(rig.call(module, view, "on_main", "{}"), Answer::ok("\"main\""));
  EXPECT_EQ(rig.call(module, view, "on_worker", "{}"), Answer::ok("\"worker\""));
  EXPECT_EQ(rig.call(module, view, "on_pool", "{}"), Answer::ok("\"zarvo-blocking\""));
  EXPECT_EQ(rig.call(module, view, "elsewhere", "{}"), std::nullopt);
}

TEST_F(CommandKit, AnswersInTheOrderTheRowWroteAndAsMadeReplies) {
  CommandModule module("kit", CommandTable({
                                  {"ordered", RunsOn::worker,
                                   [](const CommandCall&) -> CommandResult {
                                     // ordered_json keeps the order of insertion, so width is
                                     // written before height. The plain json type sorts its keys
                                     // and would put height first.
                                     ordered_json answer;
                                     answer["width"] = 1;
                                     answer["height"] = 2;
                                     return answer;
                                   }},
                                  {"raw", RunsOn::main_thread,
                                   [](const CommandCall&) -> CommandResult {
                                     // A reply made by the row itself passes through unchanged:
                                     // the bytes arrive as bytes, not as JSON text.
                                     return BridgeReply::ok_raw(Bytes{'a', 'b'});
                                   }},
                                  {"refused", RunsOn::worker,
                                   [](const CommandCall&) -> CommandResult {
                                     return std::unexpected(CommandError("no such thing"));
                                   }},
                              }));
  EXPECT_EQ(rig.call(module, view, "ordered", "{}"), Answer::ok(R"({"width":1,"height":2})"));
  EXPECT_EQ(rig.call(module, view, "raw", "{}"), (Answer{BridgeReply::Kind::ok_bytes, "ab"}));
  EXPECT_EQ(rig.call(module, view, "refused", "{}"), Answer::error("no such thing"));
}

// `standard` chooses what the row throws: an exception with a message or a bare int. `name`
// becomes part of the test's name, so it may hold only letters, digits and underscores.
struct ThrowRow {
  const char* name;
  RunsOn runs_on;
  bool standard;
  const char* expected;
};

class ThrowingRows : public ::testing::TestWithParam<ThrowRow> {};

TEST_P(ThrowingRows, BecomeOneErrorAnswer) {
  const ThrowRow& row = GetParam();
  ModuleRig rig;
  WebviewRef view = rig.add_view("main", "main");
  // Copied so that the row, which may run on another thread, captures a plain bool by value.
  bool standard = row.standard;
  CommandModule module("kit", CommandTable({{"throws", row.runs_on, [standard](const CommandCall&) -> CommandResult {
                                               // The message of a standard exception becomes the
                                               // error text. The int below has none, so the answer
                                               // names the command instead: "the command `throws`
                                               // failed".
                                               if (standard) throw std::runtime_error("it broke");
                                               throw 7;
                                             }}}));
  EXPECT_EQ(rig.call(module, view, "throws", "{}"), Answer::error(row.expected));
  // The shell goes on taking calls after it.
  EXPECT_EQ(rig.call(module, view, "throws", "{}"), Answer::error(row.expected));
}

// Standard exceptions are tried on the main thread and on a worker, other ones on the blocking
// pool and on the main thread, so both kinds of text are seen on and off the main thread.
INSTANTIATE_TEST_SUITE_P(Rows, ThrowingRows,
                         ::testing::Values(ThrowRow{"main_standard", RunsOn::main_thread, true, "it broke"},
                                           ThrowRow{"worker_standard", RunsOn::worker, true, "it broke"},
                                           ThrowRow{"pool_other", RunsOn::blocking_pool, false,
                                                    "the command `throws` failed"},
                                           ThrowRow{"main_other", RunsOn::main_thread, false,
                                                    "the command `throws` failed"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The counter is atomic because the reply callback may run on a different thread from the one that
// checks it.
TEST_F(CommandKit, AnswersEachCallExactlyOnce) {
  std::atomic<int> answers = 0;
  CommandTable table({{"once", RunsOn::worker, [](const CommandCall&) -> CommandResult { return ordered_json(1); }}});
  constexpr int calls = 50;
  for (int i = 0; i < calls; ++i) {
    // A new record for each round, since dispatch moves the body and the reply slot out of the one
    // it is given.
    ModuleCall call{view, "once", json::object(), {}, std::nullopt,
                    std::make_shared<ReplySlot>([&answers](BridgeReply) { ++answers; })};
    ASSERT_TRUE(table.dispatch(rig.app, call));
  }
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (answers < calls && std::chrono::steady_clock::now() < until) rig.serve_main();
  // The loop above stops at the fiftieth answer. Serving a little longer gives a duplicate time to
  // arrive, which would bring the count to 51 and fail the check.
  rig.serve_main_for(std::chrono::milliseconds(50));
  EXPECT_EQ(answers.load(), calls);
}

// The row runs on the main thread, which is this one, so it has finished when dispatch returns and
// `seen` can be read at once.
TEST_F(CommandKit, MovesTheBodyToTheRow) {
  std::string seen;
  CommandTable table({{"take", RunsOn::main_thread, [&seen](const CommandCall& c) -> CommandResult {
                         seen = std::get<json>(c.call.body).at("text").get<std::string>();
                         return ordered_json(nullptr);
                       }}});
  ModuleCall call{view, "take", json{{"text", std::string(4096, 'x')}}, {}, std::nullopt, nullptr};
  ASSERT_TRUE(table.dispatch(rig.app, call));
  EXPECT_EQ(seen, std::string(4096, 'x'));
  // The caller's record no longer holds the body or the slot.
  EXPECT_TRUE(std::get<json>(call.body).is_null());
  EXPECT_EQ(call.reply, nullptr);
}

// A worker row that asks the main thread, answering with what it gets.
CommandModule asking_module(std::function<std::optional<int>()> main_side) {
  // The row keeps its own copy of the function, so the caller's temporary may go away before the
  // command is called. Both results of the request become the answer: the number itself, or the
  // error turned into a command error.
  return CommandModule("kit", CommandTable({{"ask", RunsOn::worker, [main_side](const CommandCall& c) -> CommandResult {
                                               auto got = c.app.ask_main(main_side);
                                               if (!got) return std::unexpected(CommandError(got.error()));
                                               return ordered_json(*got);
                                             }}}));
}

TEST_F(CommandKit, AWorkerAsksTheMainThread) {
  std::atomic<bool> ran_on_main = false;
  // Capturing locals by reference works here because the call below returns after the answer has
  // come, while they are still in scope.
  auto module = asking_module([&] {
    ran_on_main = rig.app.on_main_thread();
    return std::optional<int>(41);
  });
  EXPECT_EQ(rig.call(module, view, "ask", "{}"), Answer::ok("41"));
  EXPECT_TRUE(ran_on_main);
}

// An empty optional from the main-thread side means it found nothing to answer for. The worker
// sees the same failure as for a request that was lost after being queued.
TEST_F(CommandKit, AMainThreadSideWithoutTargetDropsTheRequest) {
  auto module = asking_module([] { return std::optional<int>(); });
  EXPECT_EQ(rig.call(module, view, "ask", "{}"),
            Answer::error("runtime error: failed to receive message from webview"));
}

// Closing comes first, so the request cannot be queued and the send failure is reported, although
// the main-thread side would have given 1. The row still runs on its worker, and its answer still
// arrives.
TEST_F(CommandKit, AClosedLoopTakesNoRequest) {
  rig.loop->close();
  auto module = asking_module([] { return std::optional<int>(1); });
  EXPECT_EQ(rig.call(module, view, "ask", "{}"), Answer::error("runtime error: failed to send message to the webview"));
}

TEST_F(CommandKit, ARequestQueuedWhenTheLoopEndsIsDropped) {
  std::atomic<bool> ran = false;
  // The outer optional tells whether the request came back at all, the inner expected what it came
  // back with.
  std::optional<std::expected<int, MainThreadError>> got;
  // The request blocks its caller until it is settled, so it needs a thread of its own while this
  // one plays the main loop without serving it.
  std::thread worker([&] {
    got = rig.app.ask_main([&] {
      ran = true;
      return std::optional<int>(1);
    });
  });
  // Wait until the request is queued, then end the loop without serving it.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Polls without running anything: a pending source in the default main context shows that the
  // request has been queued. Closing before that would give the send failure instead of the
  // dropped one.
  while (!g_main_context_pending(nullptr) && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  rig.loop->close();
  // Whatever the main context still runs, the closed queue runs nothing.
  rig.serve_main_for(std::chrono::milliseconds(20));
  // This returns only if closing the loop released the blocked request. Joining also makes the
  // worker's write to `got` visible to the checks below.
  worker.join();
  ASSERT_TRUE(got.has_value());
  ASSERT_FALSE(got->has_value());
  EXPECT_EQ(got->error(), MainThreadError::dropped);
  EXPECT_FALSE(ran);
}

// One text is for a request that never entered the queue, the other for one that was queued and
// got no answer.
TEST(MainThreadErrorText, TheTwoFailuresReadApart) {
  EXPECT_EQ(main_thread_error_text(MainThreadError::not_sent), "runtime error: failed to send message to the webview");
  EXPECT_EQ(main_thread_error_text(MainThreadError::dropped), "runtime error: failed to receive message from webview");
}

// `absent` is a field of its own because a JSON null is a case too: a body without the key differs
// from one with `"label": null`.
struct TargetRow {
  const char* name;
  json label;  // absent when discarded
  bool absent;
  std::optional<std::string> window;  // nullopt: the error
  std::optional<std::string> view;
};

class TargetResolution : public ::testing::TestWithParam<TargetRow> {};

TEST_P(TargetResolution, NamesTheCallerOrTheLabelled) {
  const TargetRow& row = GetParam();
  ModuleRig rig;
  // Views and windows carry different labels, so a lookup that mixed up the two kinds would find
  // the wrong thing or nothing.
  WebviewRef caller = rig.add_view("caller", "caller-window");
  rig.add_view("other", "other-window");
  ModuleCall call{caller, "get", json::object(), {}, std::nullopt, nullptr};
  if (!row.absent) std::get<json>(call.body)["label"] = row.label;
  // A missing key and a null both read as no label, not as a failure.
  auto label = optional_arg<std::string>(call, "label");
  ASSERT_TRUE(label.has_value());

  // The same label is resolved twice, once among windows and once among views, and the two results
  // are independent of each other.
  auto window = resolve_target_window(rig.app, call, *label);
  if (row.window) {
    ASSERT_TRUE(window.has_value()) << window.error();
    EXPECT_EQ((*window)->label(), *row.window);
  } else {
    ASSERT_FALSE(window.has_value());
    EXPECT_EQ(window.error(), "window not found");
  }
  auto view = resolve_target_view(rig.app, call, *label);
  if (row.view) {
    ASSERT_TRUE(view.has_value()) << view.error();
    EXPECT_EQ((*view)->label(), *row.view);
  } else {
    ASSERT_FALSE(view.has_value());
    EXPECT_EQ(view.error(), "webview not found");
  }
}

// A missing, null or empty label means the caller itself. "other-window" finds a window but no
// view, "other" a view but no window, and an unknown label fails both lookups with their separate
// texts.
INSTANTIATE_TEST_SUITE_P(
    Labels, TargetResolution,
    ::testing::Values(TargetRow{"absent", nullptr, true, "caller-window", "caller"},
                      TargetRow{"null", nullptr, false, "caller-window", "caller"},
                      TargetRow{"empty", "", false, "caller-window", "caller"},
                      TargetRow{"window_label", "other-window", false, "other-window", std::nullopt},
                      TargetRow{"view_label", "other", false, std::nullopt, "other"},
                      TargetRow{"unknown", "nobody", false, std::nullopt, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReadArgs, ReadsInOrderAndStopsAtTheFirstFailure) {
  // The caller is null, as the readers work from the body and use the command name for their error
  // texts.
  auto call_with = [](const char* body) {
    return ModuleCall{nullptr, "set_size", json::parse(body), {}, std::nullopt, nullptr};
  };
  {
    auto call = call_with(R"({"width": 3, "title": "t"})");
    // The result holds the values in the order of the readers, whatever the order of the keys.
    // `shown` is not in the body, and as an optional argument it comes out empty instead of
    // failing.
    auto args = read_args(call, Arg<std::uint32_t>{"width"}, OptionalArg<std::string>{"title"},
                          OptionalArg<bool>{"shown"});
    ASSERT_TRUE(args.has_value()) << args.error();
    auto& [width, title, shown] = *args;
    EXPECT_EQ(width, 3u);
    EXPECT_EQ(title, "t");
    EXPECT_EQ(shown, std::nullopt);
  }
  {
    // Both keys are wrong; the first one read is the one reported.
    auto call = call_with(R"({"width": -1, "height": "x"})");
    auto args = read_args(call, Arg<std::uint32_t>{"width"}, Arg<std::uint32_t>{"height"});
    ASSERT_FALSE(args.has_value());
    EXPECT_EQ(args.error(), "invalid args `width` for command `set_size`: invalid value: integer `-1`, expected u32");
  }
  {
    auto call = call_with(R"({"height": 1})");
    // `height` is read without trouble first, so the failure reported is the missing `width`, the
    // second reader.
    auto args = read_args(call, Arg<std::uint32_t>{"height"}, Arg<std::uint32_t>{"width"});
    ASSERT_FALSE(args.has_value());
    EXPECT_EQ(args.error(),
              "invalid args `width` for command `set_size`: command set_size missing required key width");
  }
}

// A null pointer stands for an unset variable and "" for one that is set but empty.
struct BusRow {
  const char* name;
  const char* bus_address;
  const char* runtime_dir;
  std::optional<std::string> expected;
};

class SessionBusAddress : public ::testing::TestWithParam<BusRow> {};

// Both values are passed in as arguments, so the rows do not touch the process environment.
TEST_P(SessionBusAddress, ComesFromTheEnvironmentOnly) {
  const BusRow& row = GetParam();
  auto address = session_bus_address(row.bus_address, row.runtime_dir);
  if (row.expected) {
    ASSERT_TRUE(address.has_value()) << address.error();
    EXPECT_EQ(*address, *row.expected);
  } else {
    ASSERT_FALSE(address.has_value());
    EXPECT_EQ(address.error(), "no session bus: neither DBUS_SESSION_BUS_ADDRESS nor XDG_RUNTIME_DIR is set");
  }
}

// A given address is used unchanged and wins over the directory. Otherwise "/bus" is added to the
// directory and the path is escaped, so the space in "/run/user/a b" becomes %20. Empty values
// count as unset, and with neither value the error names both variables.
INSTANTIATE_TEST_SUITE_P(
    Environments, SessionBusAddress,
    ::testing::Values(BusRow{"address_wins", "unix:path=/tmp/a", "/run/user/1", "unix:path=/tmp/a"},
                      BusRow{"runtime_dir", nullptr, "/run/user/1", "unix:path=/run/user/1/bus"},
                      BusRow{"empty_address", "", "/run/user/1", "unix:path=/run/user/1/bus"},
                      BusRow{"escaped", nullptr, "/run/user/a b", "unix:path=/run/user/a%20b/bus"},
                      BusRow{"neither", nullptr, nullptr, std::nullopt},
                      BusRow{"both_empty", "", "", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zarvo
