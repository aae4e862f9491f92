#include "bridge/events/event_filter.hpp"

#include <array>
#include <string>

#include <gtest/gtest.h>

namespace zarvo {
namespace {

// Record targets, in the column order of the matrix below.
const std::array<ListenerTarget, 10> records{
    ListenerTarget::any(),
    ListenerTarget::any_label("L"),
    ListenerTarget::app(),
    ListenerTarget::window("L"),
    ListenerTarget::webview("L"),
    ListenerTarget::webview_window("L"),
    ListenerTarget::any_label("M"),
    ListenerTarget::window("M"),
    ListenerTarget::webview("M"),
    ListenerTarget::webview_window("M"),
};

// The strings in reached must be as long as the records array, and a change in the array's order
// means changing each row. The literals are split into six and four characters, for label L with
// the unlabelled kinds, then label M; the language joins them into ten.
struct Row {
  const char* emission;
  EventFilter filter;
  const char* reached;  // one character per record column: 'x' reached, '.' not
};

TEST(EventFilterMatrix, EveryEmissionKindAgainstEveryRecordTarget) {
  //                              Any  AnyLabelL App WindowL WebviewL WvWinL | AnyLabelM WindowM WebviewM WvWinM
  const Row rows[] = {
      {"emit_event", EventFilter::every(), "xxxxxx" "xxxx"},
      {"to Any", EventFilter::to(ListenerTarget::any()), "xxxxxx" "xxxx"},
      {"to AnyLabel L", EventFilter::to(ListenerTarget::any_label("L")), "xx.xxx" "...."},
      {"to App", EventFilter::to(ListenerTarget::app()), "x.x..." "...."},
      {"to Window L", EventFilter::to(ListenerTarget::window("L")), "xx.x.." "...."},
      {"to Webview L", EventFilter::to(ListenerTarget::webview("L")), "xx..x." "...."},
      {"to WebviewWindow L", EventFilter::to(ListenerTarget::webview_window("L")), "xx...x" "...."},
      {"window event of L", EventFilter::window("L"), "x..x.x" "...."},
  };
  for (const auto& row : rows) {
    for (std::size_t i = 0; i < records.size(); ++i) {
      const bool expected = row.reached[i] == 'x';
      // The target is printed as JSON, so a failure names the pair, not just an index.
      EXPECT_EQ(row.filter.passes(records[i]), expected)
          << row.emission << " -> " << target_to_json(records[i]).dump();
    }
  }
}

// No case folding and no trimming: "Main" and "main " both miss "main", and an empty label is not
// a wildcard.
TEST(EventFilterMatrix, LabelsCompareExactly) {
  auto filter = EventFilter::window("main");
  EXPECT_FALSE(filter.passes(ListenerTarget::window("Main")));
  EXPECT_FALSE(filter.passes(ListenerTarget::window("main ")));
  EXPECT_FALSE(filter.passes(ListenerTarget::window("")));
  EXPECT_TRUE(filter.passes(ListenerTarget::window("main")));
}

}  // namespace
}  // namespace zarvo
