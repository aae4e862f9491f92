#include "bridge/admit_call.hpp"

#include <gtest/gtest.h>

#include "bridge/channel_module.hpp"
#include "tests/support/module_rig.hpp"

namespace zarvo {
namespace {

using test_rig::RecordingView;
using json = nlohmann::json;

// A plug-in that answers "echo" with its body and the command it saw, and
// records the grants it was handed.
class EchoPlugin : public Module {
 public:
  std::string_view name() const override { return "test"; }
  bool handle(ShellHandle&, ModuleCall& call) override {
    if (call.command == "throw") throw std::runtime_error("handler failed");
    if (call.command != "echo") return false;
    saw_grants = call.grants.has_value();
    call.reply->answer(BridgeReply::ok(std::get<json>(call.body)));
    return true;
  }
  bool saw_grants = false;
};

struct Outcome {
  int answers = 0;
  std::optional<BridgeReply> reply;
  CallAdmission admission = CallAdmission::admitted;
};

BridgeCall make_call(std::string key, std::string page_url = "https://app.example/") {
  BridgeCall call;
  call.key = std::move(key);
  call.page_url = std::move(page_url);
  call.presented_key = test_rig::test_bridge_key;
  call.body = json{{"v", 1}};
  return call;
}

CallDecider allow_all = [](auto, auto, auto, const CallOrigin&) { return std::optional<std::vector<CommandGrant>>(std::vector<CommandGrant>{}); };
CallDecider refuse_all = [](auto, auto, auto, const CallOrigin&) { return std::optional<std::vector<CommandGrant>>(); };

class Admission : public ::testing::Test {
 protected:
  void SetUp() override {
    app.manager().plugins().add(plugin);
    app.manager().plugins().add(make_channel_module());
    app.manager().state().manage(make_channel_queue());
  }

  Outcome admit(BridgeCall call, const CallDecider& decide) {
    auto outcome = std::make_shared<Outcome>();
    CallAdmission admission = admit_call(app, view, std::move(call), [outcome](BridgeReply r) {
      ++outcome->answers;
      outcome->reply = std::move(r);
    }, decide);
    outcome->admission = admission;
    return *outcome;
  }

  test_rig::ModuleRig rig;
  ShellHandle& app = rig.app;
  std::shared_ptr<EchoPlugin> plugin = std::make_shared<EchoPlugin>();
  std::shared_ptr<RecordingView> view = std::make_shared<RecordingView>("main", "main");
};

TEST(CallOriginRule, OwnSchemeAtLocalhostIsLocal) {
  struct Row {
    std::string url;
    bool local;
  };
  const std::vector<Row> rows{{"zarvo://localhost", true},         {"zarvo://localhost/index.html", true},
                              {"ZARVO://LocalHost/x", true},        {"zarvo://other", false},
                              {"zarvo://localhost.evil.example", false}, {"https://localhost", false},
                              {"https://app.example", false},       {"ipc://localhost/", false}};
  for (const auto& row : rows) {
    auto origin = classify_caller(row.url);
    EXPECT_EQ(origin.kind == CallOrigin::Kind::local, row.local) << row.url;
    if (!row.local) {
      EXPECT_EQ(origin.page_url, row.url);
    }
  }
}

TEST(CommandKeySplit, Pieces) {
  struct Row {
    std::string key;
    bool plugin_key;
    std::string plugin, command;
  };
  const std::vector<Row> rows{{"plugin:window|show", true, "window", "show"},
                              {"plugin:window", true, "window", ""},
                              {"plugin:a|b|c", true, "a", "b"},
                              {"plugin:|x", true, "", "x"},
                              {"window|show", false, "", ""},
                              {"Plugin:window|show", false, "", ""}};
  for (const auto& row : rows) {
    auto split = split_command_key(row.key);
    EXPECT_EQ(split.plugin_key, row.plugin_key) << row.key;
    EXPECT_EQ(split.plugin, row.plugin) << row.key;
    EXPECT_EQ(split.command, row.command) << row.key;
  }
}

TEST(RefusalRule, Table) {
  struct Row {
    std::string key;
    bool plugin_key;
    bool remote;
    bool check_local;
    bool refused;
  };
  const std::vector<Row> rows{
      {"plugin:window|close", true, true, false, true},   {"plugin:window|close", true, false, false, true},
      {"my_command", false, true, false, true},           {"my_command", false, false, false, false},
      {"my_command", false, false, true, true},           {"plugin:__ZARVO_CHANNEL__|fetch", true, true, false, false},
      {"plugin:__ZARVO_CHANNEL__|fetch", true, false, true, false},
  };
  for (const auto& row : rows) {
    auto origin = row.remote ? CallOrigin::remote("https://app.example/") : CallOrigin::local();
    EXPECT_EQ(refusal_applies(row.key, row.plugin_key, origin, row.check_local), row.refused) << row.key;
  }
}

TEST_F(Admission, WrongKeyIsNeverAnsweredAndLoggedWithoutEitherKey) {
  for (std::string presented : std::vector<std::string>{"wrong-key-value-0001", "",
                                                        std::string(test_rig::test_bridge_key) + "x"}) {
    auto call = make_call("plugin:test|echo");
    call.presented_key = presented;
    bool decided = false;
    ::testing::internal::CaptureStderr();
    auto outcome = admit(call, [&](auto, auto, auto, const CallOrigin&) {
      decided = true;
      return std::optional<std::vector<CommandGrant>>(std::vector<CommandGrant>{});
    });
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(outcome.answers, 0);
    // The carrier is told, so that it keeps the request open.
    EXPECT_EQ(outcome.admission, CallAdmission::wrong_key);
    EXPECT_FALSE(decided);
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("invoke key"), std::string::npos);
    EXPECT_EQ(err.find(test_rig::test_bridge_key), std::string::npos);
    if (!presented.empty()) {
      EXPECT_EQ(err.find(presented), std::string::npos);
    }
  }
}

TEST_F(Admission, DecisionGetsLabelsAndOrigin) {
  std::string seen_key, seen_window, seen_view;
  CallOrigin seen_origin;
  admit(make_call("plugin:test|echo", "zarvo://localhost/index.html"),
        [&](std::string_view key, std::string_view window, std::string_view webview, const CallOrigin& origin) {
          seen_key = key;
          seen_window = window;
          seen_view = webview;
          seen_origin = origin;
          return std::optional<std::vector<CommandGrant>>();
        });
  EXPECT_EQ(seen_key, "plugin:test|echo");
  EXPECT_EQ(seen_window, "main");
  EXPECT_EQ(seen_view, "main");
  EXPECT_EQ(seen_origin.kind, CallOrigin::Kind::local);
}

TEST_F(Admission, AnswersByTheRules) {
  struct Row {
    const char* name;
    std::string key;
    std::string page_url;
    bool allowed;
    BridgeReply::Kind kind;
    std::string json;
  };
  const std::string remote = "https://app.example/";
  const std::string local = "zarvo://localhost/";
  const std::vector<Row> rows{
      {"granted", "plugin:test|echo", remote, true, BridgeReply::Kind::ok_json, R"({"v":1})"},
      {"refused plug-in key", "plugin:window|close", remote, false, BridgeReply::Kind::error,
       R"("Command plugin:window|close not allowed by ACL")"},
      {"refused from local too", "plugin:test|echo", local, false, BridgeReply::Kind::error,
       R"("Command plugin:test|echo not allowed by ACL")"},
      {"no such plug-in", "plugin:tray|new", remote, true, BridgeReply::Kind::error, R"("plugin tray not found")"},
      {"no such command", "plugin:test|batch", remote, true, BridgeReply::Kind::error, R"("Command batch not found")"},
      {"application key remote", "do_it", remote, false, BridgeReply::Kind::error,
       R"("Command do_it not allowed by ACL")"},
      {"application key local", "do_it", local, false, BridgeReply::Kind::error, R"("Command do_it not found")"},
      {"channel fetch without grant", "plugin:__ZARVO_CHANNEL__|fetch", remote, false, BridgeReply::Kind::error,
       R"("missing channel id header")"},
      {"throwing handler", "plugin:test|throw", remote, true, BridgeReply::Kind::error, R"("handler failed")"},
  };
  for (const auto& row : rows) {
    auto outcome = admit(make_call(row.key, row.page_url), row.allowed ? allow_all : refuse_all);
    EXPECT_EQ(outcome.answers, 1) << row.name;
    EXPECT_EQ(outcome.admission, CallAdmission::admitted) << row.name;
    ASSERT_TRUE(outcome.reply) << row.name;
    EXPECT_EQ(outcome.reply->kind, row.kind) << row.name;
    EXPECT_EQ(outcome.reply->json, row.json) << row.name;
  }
}

TEST_F(Admission, GrantsTravelWithTheCall) {
  admit(make_call("plugin:test|echo"), allow_all);
  EXPECT_TRUE(plugin->saw_grants);
}

TEST_F(Admission, DefaultDecisionAsksTheTable) {
  // The application's table is empty: every plug-in key is refused.
  auto outcome = std::make_shared<Outcome>();
  admit_call(app, view, make_call("plugin:test|echo"), [outcome](BridgeReply r) {
    ++outcome->answers;
    outcome->reply = std::move(r);
  });
  ASSERT_TRUE(outcome->reply);
  EXPECT_EQ(outcome->reply->json, R"("Command plugin:test|echo not allowed by ACL")");
}

TEST(ReplySlotRule, FirstAnswerWinsAcrossThreads) {
  std::atomic<int> delivered{0};
  auto slot = std::make_shared<ReplySlot>([&](BridgeReply) { ++delivered; });
  std::vector<std::thread> threads;
  std::atomic<int> won{0};
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&] {
      if (slot->answer(BridgeReply::ok(1))) ++won;
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(delivered.load(), 1);
  EXPECT_EQ(won.load(), 1);
  EXPECT_TRUE(slot->answered());
}

}  // namespace
}  // namespace zarvo
