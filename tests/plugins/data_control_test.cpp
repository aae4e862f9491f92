// The Wayland clipboard against a small compositor of the test's own
// (libwayland-server on a thread) that offers seats and the data-control
// managers and records what the client asks: the ext protocol, which no
// compositor on the test machines offers, and the checks at opening.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>
#include <wayland-server.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ext-data-control-v1-server-protocol.h"
#include "plugins/clipboard/clipboard_errors.hpp"
#include "plugins/clipboard/wayland_clipboard.hpp"
#include "wlr-data-control-unstable-v1-server-protocol.h"

namespace zarvo {
namespace {

// One data source of the client: the protocol it came through, the types offered so far and the
// server's handle for sending it events.
struct RecordedSource {
  std::string protocol;
  std::set<std::string> types;
  wl_resource* resource = nullptr;
};

// The display belongs to the compositor's thread from the moment that starts until the destructor
// has joined it. Test code reaches it through on_thread(), which queues a function for the loop.
// The environment variables set here are process-wide, so one instance at a time can be the one
// clients find.
class FakeCompositor {
 public:
  FakeCompositor(int seats, bool ext, bool wlr) : display_(wl_display_create()) {
    folder_ = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/fake-compositor-XXXXXX";
    // mkdtemp replaces the six X characters in place, so folder_ holds the real name afterwards.
    if (!mkdtemp(folder_.data())) std::abort();
    setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
    setenv("WAYLAND_DISPLAY", "fake-0", 1);
    unsetenv("WAYLAND_SOCKET");
    if (wl_display_add_socket(display_, "fake-0") != 0) std::abort();
    for (int i = 0; i < seats; ++i) wl_global_create(display_, &wl_seat_interface, 1, this, bind_seat);
    if (ext) wl_global_create(display_, &ext_data_control_manager_v1_interface, 1, this, bind_manager<true>);
    // Offered at version 2, the first in which the wlr device has a request for the primary
    // selection.
    if (wlr) wl_global_create(display_, &zwlr_data_control_manager_v1_interface, 2, this, bind_manager<false>);
    thread_ = std::thread([this] {
      wl_event_loop* loop = wl_display_get_event_loop(display_);
      while (!stop_) {
        // Waits at most 5 ms for client traffic, so queued functions and stop_ are noticed soon
        // even when no client sends anything.
        wl_event_loop_dispatch(loop, 5);
        run_queued();
        // Events are only buffered when sent. Flushing after run_queued() gets those from queued
        // functions out in the same turn.
        wl_display_flush_clients(display_);
      }
    });
  }
  ~FakeCompositor() {
    stop_ = true;
    thread_.join();
    // Must come before wl_display_destroy, which does not destroy clients itself. It also runs the
    // resource destructors that free the RecordedSource objects.
    wl_display_destroy_clients(display_);
    wl_display_destroy(display_);
    std::string socket = folder_ + "/fake-0";
    unlink(socket.c_str());
    unlink((socket + ".lock").c_str());
    // rmdir removes only an empty folder, so the socket and its lock file have to go first.
    rmdir(folder_.c_str());
  }

  // Runs on the compositor's thread and waits for it.
  void on_thread(std::function<void()> fn) {
    // The queued function refers to this local and to `fn`, which works because on_thread() does
    // not return before `done` is set. Called from the compositor's own thread it would wait
    // forever, as that thread is the one to run the queue.
    std::atomic<bool> done{false};
    {
      std::lock_guard lock(mutex_);
      queued_.push_back([&] {
        fn();
        done = true;
      });
    }
    while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  std::vector<RecordedSource> selections() {
    std::vector<RecordedSource> out;
    on_thread([&] { out = selections_; });
    return out;
  }
  std::size_t clients() {
    std::size_t count = 0;
    on_thread([&] { count = static_cast<std::size_t>(wl_list_length(wl_display_get_client_list(display_))); });
    return count;
  }

  // What the client writes for a paste of the given type.
  std::string paste(std::size_t selection, const char* type) {
    int fds[2];
    if (pipe(fds) != 0) return "pipe failed";
    on_thread([&] {
      wl_resource* source = selections_.at(selection).resource;
      if (selections_[selection].protocol == "ext")
        ext_data_control_source_v1_send_send(source, type, fds[1]);
      else
        zwlr_data_control_source_v1_send_send(source, type, fds[1]);
    });
    // libwayland duplicated the descriptor when it queued the event. This copy must be closed, or
    // the read below would never see the end of the data.
    close(fds[1]);
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
    close(fds[0]);
    return text;
  }

  // Announces one more seat to every client, as a plugged-in device would.
  void add_seat() {
    on_thread([&] { wl_global_create(display_, &wl_seat_interface, 1, this, bind_seat); });
  }

  void cancel_all() {
    on_thread([&] {
      for (auto& s : selections_) {
        if (s.protocol == "ext")
          ext_data_control_source_v1_send_cancelled(s.resource);
        else
          zwlr_data_control_source_v1_send_cancelled(s.resource);
      }
    });
  }

 private:
  void run_queued() {
    std::vector<std::function<void()>> now;
    {
      std::lock_guard lock(mutex_);
      // Swapped out under the lock and run without it, so other threads can queue more while these
      // functions run.
      now.swap(queued_);
    }
    for (auto& fn : now) fn();
  }

  static void bind_seat(wl_client* client, void*, uint32_t version, uint32_t id) {
    wl_resource_create(client, &wl_seat_interface, static_cast<int>(version), id);
  }

  // The source records its offers; the device records the selection.
  static void offer(wl_client*, wl_resource* resource, const char* type) {
    static_cast<RecordedSource*>(wl_resource_get_user_data(resource))->types.insert(type);
  }
  static void destroy(wl_client*, wl_resource* resource) { wl_resource_destroy(resource); }
  static void set_selection(wl_client*, wl_resource* device, wl_resource* source) {
    auto* self = static_cast<FakeCompositor*>(wl_resource_get_user_data(device));
    // Stores a copy, with the types offered up to now. Its `resource` still points at the client's
    // source, so paste() and cancel_all() need that source to be alive. A null source, which
    // clears the selection, is not recorded.
    if (source) self->selections_.push_back(*static_cast<RecordedSource*>(wl_resource_get_user_data(source)));
  }
  static void set_primary_selection(wl_client*, wl_resource*, wl_resource*) { ADD_FAILURE() << "primary selection set"; }

  template <bool Ext>
  static void create_source(wl_client* client, wl_resource* manager, uint32_t id) {
    (void)manager;
    auto* record = new RecordedSource{Ext ? "ext" : "wlr", {}, nullptr};
    record->resource = wl_resource_create(
        client, Ext ? &ext_data_control_source_v1_interface : &zwlr_data_control_source_v1_interface, 1, id);
    const void* implementation = Ext ? static_cast<const void*>(&ext_source) : static_cast<const void*>(&wlr_source);
    // The record is freed with its resource, whether the client destroys it or disconnects.
    wl_resource_set_implementation(record->resource, implementation, record,
                                   [](wl_resource* r) { delete static_cast<RecordedSource*>(wl_resource_get_user_data(r)); });
  }
  template <bool Ext>
  static void get_device(wl_client* client, wl_resource* manager, uint32_t id, wl_resource*) {
    auto* self = static_cast<FakeCompositor*>(wl_resource_get_user_data(manager));
    // Takes the version the client bound on the manager. The seat argument is ignored, so
    // selections are told apart by order alone.
    wl_resource* device = wl_resource_create(
        client, Ext ? &ext_data_control_device_v1_interface : &zwlr_data_control_device_v1_interface,
        wl_resource_get_version(manager), id);
    const void* implementation = Ext ? static_cast<const void*>(&ext_device) : static_cast<const void*>(&wlr_device);
    wl_resource_set_implementation(device, implementation, self, nullptr);
  }
  template <bool Ext>
  static void bind_manager(wl_client* client, void* data, uint32_t version, uint32_t id) {
    wl_resource* manager = wl_resource_create(
        client, Ext ? &ext_data_control_manager_v1_interface : &zwlr_data_control_manager_v1_interface,
        static_cast<int>(version), id);
    const void* implementation = Ext ? static_cast<const void*>(&ext_manager) : static_cast<const void*>(&wlr_manager);
    // `data` is the FakeCompositor given to wl_global_create. It passes from here to the manager,
    // then to the device, where set_selection() picks it up.
    wl_resource_set_implementation(manager, implementation, data, nullptr);
  }

  // The word `struct` is needed: the same name without it is the wl_interface variable describing
  // the protocol. Handlers stand in the order of the protocol's requests. The two selection
  // handlers have the same signature, so swapping them would still compile.
  static constexpr struct ext_data_control_source_v1_interface ext_source{offer, destroy};
  static constexpr struct zwlr_data_control_source_v1_interface wlr_source{offer, destroy};
  static constexpr struct ext_data_control_device_v1_interface ext_device{set_selection, destroy, set_primary_selection};
  static constexpr struct zwlr_data_control_device_v1_interface wlr_device{set_selection, destroy, set_primary_selection};
  static constexpr struct ext_data_control_manager_v1_interface ext_manager{create_source<true>, get_device<true>, destroy};
  static constexpr struct zwlr_data_control_manager_v1_interface wlr_manager{create_source<false>, get_device<false>,
                                                                             destroy};

  wl_display* display_;
  std::string folder_;
  std::atomic<bool> stop_{false};
  // Started in the constructor's body, when the members declared after it already exist; the loop
  // uses mutex_ and queued_ at once.
  std::thread thread_;
  std::mutex mutex_;
  std::vector<std::function<void()>> queued_;
  // Not guarded by mutex_: it is touched on the compositor's thread only, by request handlers and
  // by functions passed to on_thread().
  std::vector<RecordedSource> selections_;
};

const std::set<std::string> text_types{"text/plain", "text/plain;charset=utf-8", "STRING", "UTF8_STRING", "TEXT"};

// Gives up after 5000 tries at least 1 ms apart and does not say so, which is why callers check
// the condition again afterwards.
void wait_for(const std::function<bool()>& condition) {
  for (int i = 0; i < 5000 && !condition(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST(DataControl, TheExtProtocolIsPreferredAndEverySeatServesTheTextUntilCancelled) {
  FakeCompositor compositor(2, true, true);
  auto clipboard = open_wayland_clipboard();
  ASSERT_TRUE(clipboard) << clipboard.error();
  // The length is given because the text holds a NUL: 5 characters up to the line break, the NUL
  // and 4 more make 10.
  const std::string text("line\n\0tail", 10);
  ASSERT_TRUE((*clipboard)->write_text(text));

  // Read without waiting, so write_text() must not return before the compositor has handled the
  // selection requests.
  auto selections = compositor.selections();
  ASSERT_EQ(selections.size(), 2u);
  for (const auto& s : selections) {
    EXPECT_EQ(s.protocol, "ext");
    EXPECT_EQ(s.types, text_types);
  }
  EXPECT_EQ(compositor.paste(0, "UTF8_STRING"), text);
  EXPECT_EQ(compositor.paste(1, "text/plain"), text);
  EXPECT_EQ(compositor.paste(1, "TEXT"), text);

  // The write's serving thread ends, and its connection with it, once
  // every source is replaced.
  EXPECT_EQ(compositor.clients(), 1u);
  compositor.cancel_all();
  wait_for([&] { return compositor.clients() == 0; });
  EXPECT_EQ(compositor.clients(), 0u);
}

// The serving thread keeps reading its registry: what the compositor
// announces later reaches live state, and the text is still served.
TEST(DataControl, AGlobalAnnouncedWhileServingLeavesTheSelectionServed) {
  FakeCompositor compositor(1, true, false);
  auto clipboard = open_wayland_clipboard();
  ASSERT_TRUE(clipboard) << clipboard.error();
  ASSERT_TRUE((*clipboard)->write_text("kept"));
  // These announcements go out on the same connection as the paste request and ahead of it, so the
  // client has to take in all eight before it serves the text.
  for (int i = 0; i < 8; ++i) compositor.add_seat();
  EXPECT_EQ(compositor.paste(0, "text/plain"), "kept");
  compositor.add_seat();
  EXPECT_EQ(compositor.paste(0, "UTF8_STRING"), "kept");
  compositor.cancel_all();
  wait_for([&] { return compositor.clients() == 0; });
  EXPECT_EQ(compositor.clients(), 0u);
}

TEST(DataControl, TheWlrProtocolServesWhenTheExtOneIsMissing) {
  FakeCompositor compositor(1, false, true);
  auto clipboard = open_wayland_clipboard();
  ASSERT_TRUE(clipboard) << clipboard.error();
  ASSERT_TRUE((*clipboard)->write_text(""));
  auto selections = compositor.selections();
  ASSERT_EQ(selections.size(), 1u);
  EXPECT_EQ(selections[0].protocol, "wlr");
  EXPECT_EQ(selections[0].types, text_types);
  EXPECT_EQ(compositor.paste(0, "STRING"), "");
  // The events still reach the client: the loop flushes them in the turn that ran this function,
  // before it looks at stop_ again.
  compositor.cancel_all();
}

TEST(DataControl, OpeningNeedsASeatAndAManager) {
  struct Case {
    int seats;
    bool ext, wlr;
    std::string error;
  };
  // In the first case both managers are present, so the missing seat is the sole cause. In the
  // second, the message names the wlr manager, the fallback, and not the ext one.
  const Case cases[] = {
      {0, true, true, std::string(clipboard_error::no_seats)},
      {1, false, false,
       "A required Wayland protocol (zwlr_data_control_manager_v1 version 1) is not supported by the compositor"},
  };
  for (const auto& c : cases) {
    // Built anew in each round, which also points the environment at the new socket.
    FakeCompositor compositor(c.seats, c.ext, c.wlr);
    auto clipboard = open_wayland_clipboard();
    ASSERT_FALSE(clipboard) << c.error;
    EXPECT_EQ(clipboard.error(), c.error);
  }
  setenv("WAYLAND_DISPLAY", "nobody-listens", 1);
  auto unreachable = open_wayland_clipboard();
  ASSERT_FALSE(unreachable);
  EXPECT_EQ(unreachable.error(), clipboard_error::wayland_unreachable);
  // WAYLAND_DISPLAY still names nobody, yet the error differs, because WAYLAND_SOCKET, meant to
  // hold the number of an open descriptor, is looked at first.
  setenv("WAYLAND_SOCKET", "not-a-descriptor", 1);
  auto bad_socket = open_wayland_clipboard();
  ASSERT_FALSE(bad_socket);
  EXPECT_EQ(bad_socket.error(), clipboard_error::wayland_socket_unusable);
  unsetenv("WAYLAND_SOCKET");
}

}  // namespace
}  // namespace zarvo
