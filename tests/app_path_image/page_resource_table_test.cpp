// Page resource tables: fresh ids that never replace an entry, removal that
// hands the object back, and the clearing at exit and with a window.
#include "shell/core/page_resource_table.hpp"

#include <deque>

#include <gtest/gtest.h>

#include "shell/core/app_manager.hpp"
#include "shell/core/image_record.hpp"
#include "tests/support/module_rig.hpp"

namespace zarvo {
namespace {

// Records the order in which resources go.
struct Tracked final : PageResource {
  Tracked(std::string n, std::vector<std::string>& log) : name(std::move(n)), gone(log) {}
  ~Tracked() override { gone.push_back(name); }
  std::string name;
  std::vector<std::string>& gone;
};

TEST(PageResourceTable, AnIdThatIsTakenIsDrawnAgain) {
  std::deque<ResourceId> draws{7, 7, 7, 9, 9, 4};
  std::vector<ResourceId> drawn;
  PageResourceTable table([&] {
    auto id = draws.front();
    draws.pop_front();
    drawn.push_back(id);
    return id;
  });
  auto first = std::make_shared<ImageRecord>(std::vector<std::uint8_t>{1}, 1, 1);
  EXPECT_EQ(table.add(first), 7u);
  EXPECT_EQ(table.add(std::make_shared<ImageRecord>(std::vector<std::uint8_t>{2}, 1, 1)), 9u);
  EXPECT_EQ(table.add(std::make_shared<ImageRecord>(std::vector<std::uint8_t>{3}, 1, 1)), 4u);
  EXPECT_EQ(drawn, (std::vector<ResourceId>{7, 7, 7, 9, 9, 4}));
  // The first entry was never replaced.
  EXPECT_EQ(table.find(7), first);
  EXPECT_EQ(table.size(), 3u);
}

TEST(PageResourceTable, TakeRemovesAndHandsBackFindAsChecksTheType) {
  PageResourceTable table;
  std::vector<std::string> gone;
  auto id = table.add(std::make_shared<Tracked>("t", gone));
  EXPECT_NE(table.find(id), nullptr);
  EXPECT_EQ(table.find_as<const ImageRecord>(id), nullptr);
  auto taken = table.take(id);
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(table.find(id), nullptr);
  EXPECT_EQ(table.take(id), nullptr);
  EXPECT_TRUE(gone.empty());  // still held here
  taken.reset();
  EXPECT_EQ(gone, std::vector<std::string>{"t"});
}

TEST(PageResourceTable, DrawnIdsAreSpreadOverTheWholeRange) {
  // 64 draws from the system source that all fit in 16 bits would mean the
  // bytes are not random (chance 2^-1024).
  bool above_16_bits = false;
  for (int i = 0; i < 64; ++i) above_16_bits = above_16_bits || draw_resource_id() > 0xFFFFu;
  EXPECT_TRUE(above_16_bits);
}

TEST(PageResourceTables, ExitClearsTheApplicationsThenEachWindowsThenEachViewsTable) {
  test_rig::ModuleRig rig;
  std::vector<std::string> gone;
  auto view = rig.add_view("main", "main");
  auto window = rig.manager->windows().find("main");
  view->resources().add(std::make_shared<Tracked>("view", gone));
  window->resources().add(std::make_shared<Tracked>("window", gone));
  rig.manager->resources().add(std::make_shared<Tracked>("app", gone));
  rig.manager->run_exit_cleanups();
  EXPECT_EQ(gone, (std::vector<std::string>{"app", "window", "view"}));
  EXPECT_EQ(view->resources().size(), 0u);
}

TEST(PageResourceTables, AWindowsTableGoesWithTheWindow) {
  std::vector<std::string> gone;
  WindowHandle window("w");
  auto kept = std::make_shared<Tracked>("kept elsewhere", gone);
  window.resources().add(kept);
  window.resources().add(std::make_shared<Tracked>("only here", gone));
  window.on_destroyed();
  EXPECT_EQ(gone, std::vector<std::string>{"only here"});
  EXPECT_EQ(window.resources().size(), 0u);
}

}  // namespace
}  // namespace zarvo
