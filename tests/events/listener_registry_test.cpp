#include "bridge/events/listener_registry.hpp"

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "bridge/events/window_events.hpp"

namespace zarvo {
namespace {

TEST(ListenerIds, StartAtZeroAndCountUp) {
  ListenerRegistry registry;
  EXPECT_EQ(registry.next_id(), 0u);
  EXPECT_EQ(registry.next_id(), 1u);
  EXPECT_EQ(registry.next_id(), 2u);
}

// The constructor argument is the first id handed out, so starting two below 2^32 reaches the wrap
// in a few calls: 4294967294, 4294967295, then 0 and 1. After a wrap, ids can repeat.
TEST(ListenerIds, WrapAtTwoToThe32) {
  ListenerRegistry registry(4294967294u);
  EXPECT_EQ(registry.next_id(), 4294967294u);
  EXPECT_EQ(registry.next_id(), 4294967295u);
  EXPECT_EQ(registry.next_id(), 0u);
  EXPECT_EQ(registry.next_id(), 1u);
}

// Both kinds of listener draw from the same counter, so an id given to a page is not given to a
// native handler until the counter wraps.
TEST(ListenerIds, SharedByPageAndNativeListeners) {
  ListenerRegistry registry;
  EXPECT_EQ(registry.next_id(), 0u);  // a page "listen"
  EXPECT_EQ(registry.listen_native("e", ListenerTarget::any(), [](std::uint32_t, const std::string&) {}), 1u);
  EXPECT_EQ(registry.next_id(), 2u);
}

TEST(ListenerIds, UniqueAcrossThreads) {
  ListenerRegistry registry;
  constexpr int threads = 8, per_thread = 1000;
  // Sized before the threads start, and each worker appends only to its own inner vector, so the
  // registry's counter is the one thing the threads contend for.
  std::vector<std::vector<std::uint32_t>> seen(threads);
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t)
    workers.emplace_back([&, t] {
      for (int i = 0; i < per_thread; ++i) seen[t].push_back(registry.next_id());
    });
  for (auto& w : workers) w.join();
  // Eight threads drawing 1000 ids from a fresh registry must get exactly 0 to 7999. No id out of
  // range plus no id seen twice also proves that none was skipped.
  std::vector<bool> hit(threads * per_thread, false);
  for (auto& ids : seen)
    for (auto id : ids) {
      // Fatal on purpose, because the next lines index hit with this id.
      ASSERT_LT(id, hit.size());
      EXPECT_FALSE(hit[id]) << id;
      hit[id] = true;
    }
}

// Copies the ids out inside the callback, so nothing refers to the records once it returns. A
// missing view and a missing event both come back as an empty vector, so a test that must tell
// them apart has to look at the map itself.
std::vector<std::uint32_t> ids_of(const ListenerRegistry& registry, std::string_view view, std::string_view event) {
  return registry.with_page_records([&](const PageRecords& records) {
    std::vector<std::uint32_t> out;
    auto v = records.find(view);
    if (v == records.end()) return out;
    auto e = v->second.find(event);
    if (e == v->second.end()) return out;
    for (auto& [id, target] : e->second) out.push_back(id);
    return out;
  });
}

TEST(PageRecords, AddedPerViewAndEvent) {
  ListenerRegistry registry;
  registry.add_page_record("main", "a", {0, ListenerTarget::any()});
  registry.add_page_record("main", "a", {1, ListenerTarget::window("main")});
  registry.add_page_record("main", "b", {2, ListenerTarget::any()});
  registry.add_page_record("other", "a", {3, ListenerTarget::any()});
  EXPECT_EQ(ids_of(registry, "main", "a"), (std::vector<std::uint32_t>{0, 1}));
  EXPECT_EQ(ids_of(registry, "main", "b"), (std::vector<std::uint32_t>{2}));
  EXPECT_EQ(ids_of(registry, "other", "a"), (std::vector<std::uint32_t>{3}));
}

// Removal goes by event and id, not by view: id 5 leaves "a" in both views, while id 6 under "a"
// and id 5 under "b" stay.
TEST(PageRecords, UnlistenRemovesTheIdUnderThatEventFromEveryView) {
  ListenerRegistry registry;
  registry.add_page_record("main", "a", {5, ListenerTarget::any()});
  registry.add_page_record("other", "a", {5, ListenerTarget::any()});
  registry.add_page_record("main", "b", {5, ListenerTarget::any()});
  registry.add_page_record("main", "a", {6, ListenerTarget::any()});
  registry.remove_page_records("a", 5);
  EXPECT_EQ(ids_of(registry, "main", "a"), (std::vector<std::uint32_t>{6}));
  EXPECT_TRUE(ids_of(registry, "other", "a").empty());
  EXPECT_EQ(ids_of(registry, "main", "b"), (std::vector<std::uint32_t>{5}));
  // A view that loses its last record is erased, not kept as an empty entry. ids_of would give an
  // empty vector in both cases, hence the direct count.
  registry.with_page_records([](const PageRecords& r) { EXPECT_EQ(r.count("other"), 0u); });
}

// Covers an unknown id under a known event, and a known id under an event that has no records.
TEST(PageRecords, UnlistenOfUnknownIdChangesNothing) {
  ListenerRegistry registry;
  registry.add_page_record("main", "a", {0, ListenerTarget::any()});
  registry.remove_page_records("a", 99);
  registry.remove_page_records("never", 0);
  EXPECT_EQ(ids_of(registry, "main", "a"), (std::vector<std::uint32_t>{0}));
}

// One row of the close table: a single record for the event with the target, and whether a close
// of window "main" is then taken over.
struct CloseCase {
  const char* what;
  const char* event;
  ListenerTarget target;
  bool keeps_open;
};

TEST(CloseRule, OnlyWindowOrWebviewWindowListenersWithTheLabelTakeCloseOver) {
  const CloseCase cases[] = {
      {"Window main", "zarvo://close-requested", ListenerTarget::window("main"), true},
      {"WebviewWindow main", "zarvo://close-requested", ListenerTarget::webview_window("main"), true},
      {"Any", "zarvo://close-requested", ListenerTarget::any(), false},
      {"AnyLabel main", "zarvo://close-requested", ListenerTarget::any_label("main"), false},
      {"Webview main", "zarvo://close-requested", ListenerTarget::webview("main"), false},
      {"App", "zarvo://close-requested", ListenerTarget::app(), false},
      {"Window other", "zarvo://close-requested", ListenerTarget::window("other"), false},
      {"Window main, other event", "zarvo://resize", ListenerTarget::window("main"), false},
  };
  for (const auto& c : cases) {
    ListenerRegistry registry;
    // Stored under a view that is not named "main", to show that the label inside the target
    // decides, not the view that registered it.
    registry.add_page_record("some-view", c.event, {0, c.target});
    EXPECT_EQ(close_is_taken_over(registry, "main"), c.keeps_open) << c.what;
  }
}

// The answer follows the current records: false on an empty registry, true once a matching record
// is added, false again when it is removed.
TEST(CloseRule, HoldsUntilUnlisten) {
  ListenerRegistry registry;
  EXPECT_FALSE(close_is_taken_over(registry, "main"));
  registry.add_page_record("main", "zarvo://close-requested", {3, ListenerTarget::window("main")});
  EXPECT_TRUE(close_is_taken_over(registry, "main"));
  registry.remove_page_records("zarvo://close-requested", 3);
  EXPECT_FALSE(close_is_taken_over(registry, "main"));
}

struct Heard {
  std::uint32_t id;
  std::string payload;
};

TEST(NativeListeners, FilteredAndGivenIdAndPayload) {
  ListenerRegistry registry;
  std::vector<Heard> heard;
  // Every listener gets a copy of this lambda, and all copies append to the same vector, so the
  // order of heard is the order of the calls.
  auto record = [&](std::uint32_t id, const std::string& p) { heard.push_back({id, p}); };
  auto any = registry.listen_native("e", ListenerTarget::any(), record);
  auto app = registry.listen_native("e", ListenerTarget::app(), record);
  registry.listen_native("other", ListenerTarget::any(), record);
  registry.emit_native({"e", "1"}, EventFilter::to(ListenerTarget::app()));
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[0].id, any);
  EXPECT_EQ(heard[1].id, app);
  EXPECT_EQ(heard[1].payload, "1");
  heard.clear();
  // A window filter leaves out the App listener, but an Any listener hears this emission as well.
  registry.emit_native({"e", "2"}, EventFilter::window("main"));
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].id, any);
  registry.unlisten_native(any);
  heard.clear();
  registry.emit_native({"e", "3"}, EventFilter::every());
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].id, app);
}

// The inner emit_native returns before the "second" handler runs, which is why "first done"
// precedes "second:2". The outer call returns only when the queue is empty, so the order can be
// checked straight after it.
TEST(NativeListeners, EmissionFromInsideAHandlerIsQueuedAndRunAfter) {
  ListenerRegistry registry;
  std::vector<std::string> order;
  registry.listen_native("first", ListenerTarget::any(), [&](std::uint32_t, const std::string& p) {
    order.push_back("first:" + p);
    registry.emit_native({"second", "2"}, EventFilter::every());
    order.push_back("first done");
  });
  registry.listen_native("second", ListenerTarget::any(),
                         [&](std::uint32_t, const std::string& p) { order.push_back("second:" + p); });
  registry.emit_native({"first", "1"}, EventFilter::every());
  EXPECT_EQ(order, (std::vector<std::string>{"first:1", "first done", "second:2"}));
}

// The first emission registers a late handler but does not call it. In the second, late_calls is
// still 0, so another one is registered, yet only the earlier late handler runs and the count ends
// at 1.
TEST(NativeListeners, RegistrationFromInsideAHandlerTakesEffectAfterIt) {
  ListenerRegistry registry;
  int late_calls = 0;
  registry.listen_native("e", ListenerTarget::any(), [&](std::uint32_t, const std::string&) {
    if (late_calls == 0)
      registry.listen_native("e", ListenerTarget::any(), [&](std::uint32_t, const std::string&) { ++late_calls; });
  });
  registry.emit_native({"e", "null"}, EventFilter::every());
  EXPECT_EQ(late_calls, 0);
  registry.emit_native({"e", "null"}, EventFilter::every());
  EXPECT_EQ(late_calls, 1);
}

TEST(NativeListeners, AThrowingHandlerDoesNotStopTheOthers) {
  ListenerRegistry registry;
  int calls = 0;
  // Throws an int, so catching std::exception alone would not be enough. It is registered ahead of
  // the counting handler.
  registry.listen_native("e", ListenerTarget::any(), [](std::uint32_t, const std::string&) { throw 1; });
  registry.listen_native("e", ListenerTarget::any(), [&](std::uint32_t, const std::string&) { ++calls; });
  registry.emit_native({"e", "null"}, EventFilter::every());
  EXPECT_EQ(calls, 1);
}

// An emission may arrive while another thread is delivering. Once all threads are joined, all 8 *
// 2000 = 16000 calls must have been made, none left waiting in a queue.
TEST(NativeListeners, ConcurrentEmissionsAreAllDelivered) {
  ListenerRegistry registry;
  std::atomic<int> calls{0};
  registry.listen_native("e", ListenerTarget::any(), [&](std::uint32_t, const std::string&) { ++calls; });
  constexpr int threads = 8, per_thread = 2000;
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t)
    workers.emplace_back([&] {
      for (int i = 0; i < per_thread; ++i) registry.emit_native({"e", "null"}, EventFilter::every());
    });
  for (auto& w : workers) w.join();
  EXPECT_EQ(calls.load(), threads * per_thread);
}

}  // namespace
}  // namespace zarvo
