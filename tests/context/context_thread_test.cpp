// The context-creation thread, built twice: with a good origin setting the
// context comes back; with one that is not a URL (FERROWIND_EXPECT_PANIC) the
// builder's report names the thread and run's line follows.
#include <string>

#include <gtest/gtest.h>

#include "context/builtin_settings.hpp"
#include "src/lib/context_thread.hpp"

namespace {

using ferrowind::build_context_on_thread;
using ferrowind::ContextThreadFailure;

#ifndef FERROWIND_EXPECT_PANIC

TEST(ContextThreadTest, HandsBackTheContextBuiltOnTheThread) {
  zarvo::AssetTable assets;
  assets.global_hashes.push_back("moved-in");
  auto context = build_context_on_thread(std::move(assets));
  ASSERT_TRUE(context) << context.error().message;
  EXPECT_EQ(context->config.windows.at(0).url.text,
            std::string(ferrowind::builtin_settings::origin) + "/");
  EXPECT_EQ(context->assets->global_hashes, std::vector<std::string>{"moved-in"});
}

#else

TEST(ContextThreadTest, FailedBuildEndsTheThreadWithTheReportFirst) {
  testing::internal::CaptureStderr();
  auto context = build_context_on_thread({});
  std::string report = testing::internal::GetCapturedStderr();
  ASSERT_FALSE(context);
  EXPECT_EQ(context.error().kind, ContextThreadFailure::panicked);
  EXPECT_EQ(context.error().message, "the generated Zarvo `Context` panicked during creation");
  // The report names the thread by the name the system shows for it.
  EXPECT_NE(report.find("thread \"generated zarvo context creation\""), std::string::npos)
      << report;
  EXPECT_NE(report.find("unexpected parse error in the window URL"), std::string::npos) << report;
}

#endif

}  // namespace
