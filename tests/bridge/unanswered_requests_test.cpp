// The bounded hold on requests that get no answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "bridge/unanswered_requests.hpp"

namespace zarvo {
namespace {

// Plain GObjects that note when their last reference goes.
struct Objects {
  explicit Objects(int n) {
    for (int i = 0; i < n; ++i) {
      GObject* object = G_OBJECT(g_object_new(G_TYPE_OBJECT, nullptr));
      g_object_weak_ref(object, [](gpointer gone, GObject*) { *static_cast<bool*>(gone) = true; }, &gone[i]);
      owned.emplace_back(object);
    }
  }
  GObject* operator[](int i) const { return owned[i].get(); }
  // Drops the test's own references: only the hold keeps them then.
  void let_go() { owned.clear(); }

  bool gone[8] = {};
  std::vector<GObjectPtr<GObject>> owned;
};

// Held objects stay alive until released; past the limit the oldest go first.
TEST(UnansweredRequests, HoldAndLimit) {
  struct Row {
    std::size_t limit;
    int held;
    std::vector<bool> gone_while_held;
  };
  const std::vector<Row> rows{{8, 3, {false, false, false}}, {3, 5, {true, true, false, false, false}}};
  for (const auto& row : rows) {
    Objects objects(row.held);
    UnansweredRequests held(row.limit);
    for (int i = 0; i < row.held; ++i) held.hold(objects[i]);
    objects.let_go();
    EXPECT_EQ(held.size(), std::min<std::size_t>(row.limit, row.held)) << row.limit;
    for (int i = 0; i < row.held; ++i) EXPECT_EQ(objects.gone[i], row.gone_while_held[i]) << row.limit << " " << i;
    held.release_all();
    EXPECT_EQ(held.size(), 0u);
    for (int i = 0; i < row.held; ++i) EXPECT_TRUE(objects.gone[i]) << row.limit << " " << i;
  }
}

TEST(UnansweredRequests, TheDefaultLimitBoundsTheHold) {
  UnansweredRequests held;
  Objects objects(1);
  for (std::size_t i = 0; i < unanswered_requests_per_view + 10; ++i) held.hold(objects[0]);
  EXPECT_EQ(held.size(), unanswered_requests_per_view);
  held.hold(nullptr);
  EXPECT_EQ(held.size(), unanswered_requests_per_view);
}

}  // namespace
}  // namespace zarvo
