// Runs bridge_test_app in a real web view (the test runs under a virtual
// display) and checks what its page got back over each carrier.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

using json = nlohmann::json;

struct AppRun {
  json report;
  std::string stderr_text;  // with the page's console messages
  int status = -1;
};

AppRun run_app(const std::string& mode, const std::string& page_extra_env = "") {
  std::string err_path = ::testing::TempDir() + "bridge_app_" + mode + ".err";
  std::string data_home = ::testing::TempDir() + "bridge_app_data_" + mode;
  // Bounded: a page that never reports must not hang the suite.
  std::string command = page_extra_env + " XDG_DATA_HOME=" + data_home + " timeout 60 " BRIDGE_TEST_APP " " + mode +
                        " 2>" + err_path;
  AppRun run;
  FILE* out = popen(command.c_str(), "r");
  if (!out) return run;
  std::string text;
  char buffer[4096];
  while (std::size_t got = std::fread(buffer, 1, sizeof buffer, out)) text.append(buffer, got);
  run.status = pclose(out);
  std::ifstream err(err_path);
  std::stringstream err_text;
  err_text << err.rdbuf();
  run.stderr_text = err_text.str();
  for (std::istringstream lines(text); std::getline(lines, text);) {
    json line = json::parse(text, nullptr, false);
    if (line.is_object() && line.contains("page")) run.report = line;
  }
  return run;
}

// fetched_raw_kind: how a stored raw message reaches the page ("buffer" over
// the scheme; "array" of byte values when the fetch itself went by message).
void expect_common_answers(const json& page, const std::string& fetched_raw_kind) {
  EXPECT_EQ(page["echo"], json({{"ok", {{"a", 1}, {"s", "é"}}}}));
  EXPECT_EQ(page["later"], json({{"ok", 14}}));
  EXPECT_EQ(page["twice"], json({{"ok", "first"}}));
  EXPECT_EQ(page["denied"], json({{"error", "Command plugin:test|denied not allowed by ACL"}}));
  EXPECT_EQ(page["noPlugin"], json({{"error", "plugin nothing not found"}}));
  EXPECT_EQ(page["noCommand"], json({{"error", "Command batch not found"}}));
  EXPECT_EQ(page["appKey"], json({{"error", "Command do_it not found"}}));
  EXPECT_EQ(page["args"], json({{"error", "invalid args `value` for command `later`: command later missing required key value"}}));
  EXPECT_EQ(page["big"], json({{"length", 10241}, {"first", std::string(10241 - 4, 'a')}}));
  EXPECT_EQ(page["fetchOnce"], json({5000, {{"error", "data not found"}}}));
  json messages = json::array();
  const int sizes[] = {8191, 8192, 100, 1023, 1024, 3};
  const std::string kinds[] = {"json", "json", "json", "buffer", fetched_raw_kind, "buffer"};
  for (int i = 0; i < 6; ++i) messages.push_back({{"index", i}, {"size", sizes[i]}, {"kind", kinds[i]}});
  EXPECT_EQ(page["stream"], json({{"messages", messages}, {"end", 6}}));
}

TEST(BridgeInAWebView, SchemeCarrier) {
  AppRun run = run_app("scheme");
  ASSERT_TRUE(run.report.is_object()) << run.stderr_text;
  const json& page = run.report["page"];
  expect_common_answers(page, "buffer");
  EXPECT_EQ(page["raw"], json({0, 1, 2, 255}));
  EXPECT_FALSE(run.report["second_answer_taken"].get<bool>());
  // Nothing switched to the fallback (the console would say so).
  EXPECT_EQ(run.stderr_text.find("IPC custom protocol failed"), std::string::npos) << run.stderr_text;
}

TEST(BridgeInAWebView, FallbackCarrierWhenThePolicyBlocksTheScheme) {
  AppRun run = run_app("fallback");
  ASSERT_TRUE(run.report.is_object()) << run.stderr_text;
  const json& page = run.report["page"];
  expect_common_answers(page, "array");
  // The message carrier is JSON only: a raw payload reaches the command as
  // the array of its byte values, not as bytes.
  EXPECT_EQ(page["raw"], json({{"error", "expected bytes"}}));
  EXPECT_FALSE(run.report["second_answer_taken"].get<bool>());
  const std::string key = run.report["bridge_key"];
  EXPECT_EQ(run.stderr_text.find(key), std::string::npos);
  // The page switched once, with the console warning.
  const std::string warning = "IPC custom protocol failed, Zarvo will now use the postMessage interface instead";
  std::size_t first = run.stderr_text.find(warning);
  ASSERT_NE(first, std::string::npos) << run.stderr_text;
  EXPECT_EQ(run.stderr_text.find(warning, first + 1), std::string::npos);
}

// A navigation that starts and is given up before it commits leaves the
// page, and what was stored for it, in place.
TEST(BridgeInAWebView, ALoadThatNeverCommitsKeepsTheOldPagesChannelEntries) {
  AppRun run = run_app("uncommitted");
  ASSERT_TRUE(run.report.is_object()) << run.stderr_text;
  const json& page = run.report["page"];
  EXPECT_EQ(page["fetched"], 5000);
  EXPECT_EQ(page["href"], "zarvo://localhost/index.html");
  // Phases as handed to the registry entries: the page's own load, then one
  // that starts and is given up (a failed load finishes too), so no second
  // commit.
  std::vector<std::string> phases;
  for (const auto& load : run.report["loads"]) {
    std::string text = load.get<std::string>();
    phases.push_back(text.substr(0, text.find(' ')));
  }
  EXPECT_EQ(phases, (std::vector<std::string>{"started", "committed", "finished", "started", "finished"}))
      << run.report["loads"];
  EXPECT_EQ(run.report["loads"][1], "committed zarvo://localhost/index.html");
}

// Calls with a wrong key are never answered and never fail; the view holds
// their requests up to its bound and lets go of them when a new document
// commits.  One line on standard error per call, without the presented key.
TEST(BridgeInAWebView, WrongKeyRequestsAreHeldBoundedAndLetGoAtTheNextCommit) {
  AppRun run = run_app("wrong-key");
  ASSERT_TRUE(run.report.is_object()) << run.stderr_text;
  const json& page = run.report["page"];
  EXPECT_EQ(page["held"], 256);
  EXPECT_EQ(page["settled"], 0);
  EXPECT_EQ(page["heldAfterReload"], 0);
  std::size_t lines = 0;
  for (std::size_t at = 0; (at = run.stderr_text.find("did not match", at)) != std::string::npos; ++at) ++lines;
  EXPECT_EQ(lines, 300u);
  EXPECT_EQ(run.stderr_text.find("not the key"), std::string::npos);
}

// A page that moved on never sees what was meant for the page before it:
// an answer released after the commit, and a channel's messages (inline,
// stored and the end), reach none of the callbacks or console functions the
// new page replaced, although the shell sent them.  What came before the
// navigation arrived.
class LateAnswers : public ::testing::TestWithParam<const char*> {};

TEST_P(LateAnswers, ReachOnlyTheDocumentThatAsked) {
  AppRun run = run_app(GetParam());
  ASSERT_TRUE(run.report.is_object()) << run.stderr_text;
  const json& page = run.report["page"];
  EXPECT_EQ(page["early"], json({{"early", "yes"}}));
  EXPECT_EQ(page["earlyMessage"], std::string(38, 'a'));
  // Every late answer was taken by its slot (on the scheme the call came a
  // second time, by message, as the first page went) and every message sent.
  const json& answers = page["answered"]["answers"];
  EXPECT_GE(answers.size(), 1u) << answers;
  EXPECT_EQ(answers, json(std::vector<bool>(answers.size(), true)));
  EXPECT_EQ(page["answered"]["channel"], json({true, true, true, true}));
  EXPECT_EQ(page["seen"], json::array()) << page["seen"];
  // Dropped silently: nothing of the content on standard error either.
  EXPECT_EQ(run.stderr_text.find("late-secret"), std::string::npos) << run.stderr_text;
  EXPECT_EQ(run.stderr_text.find("LLLL"), std::string::npos) << run.stderr_text;
}

INSTANTIATE_TEST_SUITE_P(Carriers, LateAnswers, ::testing::Values("late-scheme", "late-fallback"),
                         [](const auto& info) { return std::string(info.param).substr(5); });

}  // namespace
