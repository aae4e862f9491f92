// Runs page_api_app in a real web view under a virtual display: every call
// of the table reaches the bridge with its key and its arguments.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "call_expectations.hpp"

namespace {

using json = nlohmann::json;

// Collects the program's whole standard output, then returns the "cases" array of the first line
// that is a JSON object holding one. A failed start or a run without such a line gives null, which
// the test reports as a page that did not report.
json run_app() {
  // The limit of 120 seconds ends a page that hangs, so the read loop below reaches end of file.
  std::string command = "XDG_DATA_HOME=" + ::testing::TempDir() + "page_api_data timeout 120 " PAGE_API_APP;
  FILE* out = popen(command.c_str(), "r");
  if (!out) return nullptr;
  std::string text;
  char buffer[4096];
  while (std::size_t got = std::fread(buffer, 1, sizeof buffer, out)) text.append(buffer, got);
  pclose(out);
  // The stream holds its own copy of the output, so text can be reused as the line buffer.
  for (std::istringstream lines(text); std::getline(lines, text);) {
    // With exceptions off, a line that is not JSON becomes a discarded value, which is_object()
    // rejects.
    json line = json::parse(text, nullptr, false);
    if (line.is_object() && line.contains("cases")) return line["cases"];
  }
  return nullptr;
}

TEST(PageApiInAWebView, EveryCallReachesTheBridgeWithItsKeyAndArguments) {
  const auto cases = zarvo::testing::load_api_call_cases(PAGE_API_CALLS_JSON);
  const json recorded = run_app();
  ASSERT_TRUE(recorded.is_array()) << "the page did not report";
  // The loop indexes both lists by position, so unequal lengths have to stop the test here.
  ASSERT_EQ(recorded.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(recorded[i].value("outcome", ""), "ok") << cases[i].call;
    EXPECT_TRUE(zarvo::testing::matches_expected(cases[i].calls, recorded[i]["calls"]))
        << cases[i].call << "\n  received: " << recorded[i]["calls"].dump() << "\n  expected: " << cases[i].calls.dump();
  }
}

}  // namespace
