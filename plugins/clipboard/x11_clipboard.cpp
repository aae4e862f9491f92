#include "plugins/clipboard/x11_clipboard.hpp"

#include <xcb/xcb.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <vector>

#include "plugins/clipboard/clipboard_errors.hpp"
#include "shell/base/glib_ptr.hpp"

namespace zarvo {

namespace {

template <class T>
using XcbReply = std::unique_ptr<T, CFree<std::free>>;

struct XcbDisconnect {
  void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};
using XcbConnection = std::unique_ptr<xcb_connection_t, XcbDisconnect>;

std::string_view connection_error_text(int code) {
  switch (code) {
    case XCB_CONN_ERROR: return "X connection broken: socket, pipe or stream error";
    case XCB_CONN_CLOSED_EXT_NOTSUPPORTED: return "X connection closed: an extension is not supported";
    case XCB_CONN_CLOSED_MEM_INSUFFICIENT: return "X connection closed: not enough memory";
    case XCB_CONN_CLOSED_REQ_LEN_EXCEED: return "X connection closed: a request exceeded the server's length limit";
    case XCB_CONN_CLOSED_PARSE_ERR: return "X connection closed: the display name could not be parsed";
    case XCB_CONN_CLOSED_INVALID_SCREEN: return "X connection closed: the display has no such screen";
    case XCB_CONN_CLOSED_FDPASSING_FAILED: return "X connection closed: passing a file descriptor failed";
    default: return "X connection broken";
  }
}

// The atoms, interned once at opening.
struct Atoms {
  xcb_atom_t clipboard, clipboard_manager, save_targets, targets, atom, utf8_string, text_plain_lower,
      text_plain_upper, handover_property;
};

// The shell's own property for the manager's answer at exit.
constexpr std::string_view handover_property_name = "ZARVO_CLIPBOARD_HANDOVER";

std::expected<Atoms, std::string> intern_atoms(xcb_connection_t* c) {
  constexpr std::array<std::string_view, 9> names{
      "CLIPBOARD",   "CLIPBOARD_MANAGER",         "SAVE_TARGETS",
      "TARGETS",     "ATOM",                      "UTF8_STRING",
      "text/plain;charset=utf-8", "text/plain;charset=UTF-8", handover_property_name};
  std::array<xcb_intern_atom_cookie_t, names.size()> cookies;
  for (std::size_t i = 0; i < names.size(); ++i)
    cookies[i] = xcb_intern_atom(c, 0, static_cast<std::uint16_t>(names[i].size()), names[i].data());
  std::array<xcb_atom_t, names.size()> atoms{};
  for (std::size_t i = 0; i < names.size(); ++i) {
    XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, cookies[i], nullptr));
    if (!reply) return std::unexpected(clipboard_error::unknown(connection_error_text(xcb_connection_has_error(c))));
    atoms[i] = reply->atom;
  }
  return Atoms{atoms[0], atoms[1], atoms[2], atoms[3], atoms[4], atoms[5], atoms[6], atoms[7], atoms[8]};
}

// One stored text and the target it is served under.
struct ClipboardItem {
  std::string bytes;
  xcb_atom_t target;
};

class X11Clipboard final : public ClipboardBackend {
 public:
  X11Clipboard(XcbConnection connection, xcb_window_t window, Atoms atoms)
      : connection_(std::move(connection)), window_(window), atoms_(atoms) {
    // A property change is one request: its header (with the big-requests
    // length word) and the data must fit the server's limit.
    const std::size_t limit = std::size_t{xcb_get_maximum_request_length(c())} * 4;
    max_property_bytes_ = limit > property_request_header ? limit - property_request_header : 0;
    serving_ = std::thread([this] { serve(); });
  }

  ~X11Clipboard() override { stop_serving(); }

  std::expected<void, std::string> write_text(std::string_view text) override {
    if (stopped_.load()) return std::unexpected(clipboard_error::unknown(clipboard_error::handler_stopped));
    {
      std::unique_lock lock(slot_mutex_);
      items_.assign(1, ClipboardItem{std::string(text), atoms_.utf8_string});
    }
    if (xcb_connection_has_error(c())) return std::unexpected(std::string(clipboard_error::held_by_another_party));
    xcb_set_selection_owner(c(), window_, atoms_.clipboard, XCB_CURRENT_TIME);
    if (xcb_flush(c()) <= 0)
      return std::unexpected(clipboard_error::unknown(connection_error_text(xcb_connection_has_error(c()))));
    handover_changed_.notify_all();
    return {};
  }

  void release() override {
    if (!stopped_.load() && owns_clipboard()) hand_over();
    stop_serving();
  }

 private:
  static constexpr std::size_t property_request_header = 28;

  xcb_connection_t* c() const { return connection_.get(); }

  bool owns_clipboard() {
    XcbReply<xcb_get_selection_owner_reply_t> reply(
        xcb_get_selection_owner_reply(c(), xcb_get_selection_owner(c(), atoms_.clipboard), nullptr));
    return reply && reply->owner == window_;
  }

  // Asks the clipboard manager to take the text and waits for it to finish,
  // at most the hand-over limit.  Whether it did is told to nobody.
  void hand_over() {
    std::unique_lock lock(handover_mutex_);
    handover_ = Handover::in_progress;
    xcb_convert_selection(c(), window_, atoms_.clipboard_manager, atoms_.save_targets, atoms_.handover_property,
                          XCB_CURRENT_TIME);
    xcb_flush(c());
    handover_changed_.wait_for(lock, std::chrono::milliseconds(x11_handover_limit_ms),
                               [this] { return handover_ == Handover::done || stopped_.load(); });
  }

  void stop_serving() {
    if (!serving_.joinable()) return;
    // The serving thread ends on the window's DestroyNotify, or at once when
    // the connection has broken.
    xcb_destroy_window(c(), window_);
    xcb_flush(c());
    serving_.join();
  }

  // Serving thread: the only reader of the connection's events.
  void serve() {
    while (XcbReply<xcb_generic_event_t> event{xcb_wait_for_event(c())}) {
      switch (event->response_type & 0x7f) {
        case XCB_SELECTION_REQUEST:
          answer(*reinterpret_cast<const xcb_selection_request_event_t*>(event.get()));
          break;
        case XCB_SELECTION_CLEAR: on_selection_clear(*reinterpret_cast<const xcb_selection_clear_event_t*>(event.get()));
          break;
        case XCB_SELECTION_NOTIFY:
          on_selection_notify(*reinterpret_cast<const xcb_selection_notify_event_t*>(event.get()));
          break;
        case XCB_DESTROY_NOTIFY:
          if (reinterpret_cast<const xcb_destroy_notify_event_t*>(event.get())->window == window_) return finish();
          break;
        default:
          // X errors of earlier answers (a requestor that went away) are dropped.
          break;
      }
    }
    finish();
  }

  void finish() {
    {
      std::lock_guard lock(handover_mutex_);
      stopped_.store(true);
    }
    handover_changed_.notify_all();
  }

  std::vector<xcb_atom_t> target_list() const {
    std::vector<xcb_atom_t> targets;
    for (const auto& item : items_) {
      targets.push_back(item.target);
      if (item.target == atoms_.utf8_string) {
        targets.push_back(atoms_.text_plain_lower);
        targets.push_back(atoms_.text_plain_upper);
      }
    }
    targets.push_back(atoms_.targets);
    targets.push_back(atoms_.save_targets);
    return targets;
  }

  const ClipboardItem* item_for(xcb_atom_t target) const {
    const bool text_alias = target == atoms_.text_plain_lower || target == atoms_.text_plain_upper;
    for (const auto& item : items_)
      if (item.target == target || (text_alias && item.target == atoms_.utf8_string)) return &item;
    return nullptr;
  }

  void answer(const xcb_selection_request_event_t& request) {
    // Clients from before ICCCM 2 name no property: the target serves as one.
    const xcb_atom_t property = request.property == XCB_NONE ? request.target : request.property;
    bool written = false;
    if (request.selection == atoms_.clipboard) {
      std::shared_lock lock(slot_mutex_);
      if (request.target == atoms_.targets) {
        auto targets = target_list();
        xcb_change_property(c(), XCB_PROP_MODE_REPLACE, request.requestor, property, atoms_.atom, 32,
                            static_cast<std::uint32_t>(targets.size()), targets.data());
        written = true;
      } else if (const ClipboardItem* item = item_for(request.target);
                 item && item->bytes.size() <= max_property_bytes_) {
        // No incremental transfer: a text over one request's size is not
        // served rather than closing the connection.
        xcb_change_property(c(), XCB_PROP_MODE_REPLACE, request.requestor, property, request.target, 8,
                            static_cast<std::uint32_t>(item->bytes.size()), item->bytes.data());
        written = true;
      }
    }
    // SendEvent always sends 32 bytes.
    std::array<char, 32> buffer{};
    auto* notify = reinterpret_cast<xcb_selection_notify_event_t*>(buffer.data());
    notify->response_type = XCB_SELECTION_NOTIFY;
    notify->time = request.time;
    notify->requestor = request.requestor;
    notify->selection = request.selection;
    notify->target = request.target;
    notify->property = written ? property : XCB_NONE;
    xcb_send_event(c(), 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, buffer.data());
    xcb_flush(c());
    if (request.target != atoms_.targets) {
      std::lock_guard lock(handover_mutex_);
      if (handover_ == Handover::in_progress) served_data_ = true;
      settle_handover();
    }
  }

  void on_selection_clear(const xcb_selection_clear_event_t& event) {
    if (event.selection != atoms_.clipboard) return;
    // A write may have taken the clipboard back since the other program took
    // it; its text stays.
    if (owns_clipboard()) return;
    {
      std::unique_lock lock(slot_mutex_);
      items_.clear();
    }
    handover_changed_.notify_all();
  }

  void on_selection_notify(const xcb_selection_notify_event_t& event) {
    if (event.selection != atoms_.clipboard_manager) return;
    std::lock_guard lock(handover_mutex_);
    if (handover_ != Handover::in_progress) return;
    manager_answered_ = true;
    settle_handover();
  }

  // handover_mutex_ held.  Done once the manager has fetched data and said
  // it finished, in either order.
  void settle_handover() {
    if (handover_ == Handover::in_progress && served_data_ && manager_answered_) {
      handover_ = Handover::done;
      handover_changed_.notify_all();
    }
  }

  enum class Handover { idle, in_progress, done };

  XcbConnection connection_;
  const xcb_window_t window_;
  const Atoms atoms_;
  std::size_t max_property_bytes_ = 0;

  std::shared_mutex slot_mutex_;
  std::vector<ClipboardItem> items_;

  std::mutex handover_mutex_;
  std::condition_variable handover_changed_;
  Handover handover_ = Handover::idle;
  bool served_data_ = false;
  bool manager_answered_ = false;

  std::atomic<bool> stopped_{false};
  std::thread serving_;
};

}  // namespace

ClipboardOpening open_x11_clipboard(const char* display_name) {
  int screen_number = 0;
  XcbConnection connection(xcb_connect(display_name, &screen_number));
  if (int error = xcb_connection_has_error(connection.get())) {
    return std::unexpected(clipboard_error::unknown(error == XCB_CONN_CLOSED_INVALID_SCREEN
                                                        ? clipboard_error::no_screen
                                                        : clipboard_error::x11_unreachable));
  }
  xcb_screen_t* screen = nullptr;
  auto roots = xcb_setup_roots_iterator(xcb_get_setup(connection.get()));
  for (int i = 0; roots.rem > 0; ++i, xcb_screen_next(&roots)) {
    if (i == screen_number) {
      screen = roots.data;
      break;
    }
  }
  if (!screen) return std::unexpected(clipboard_error::unknown(clipboard_error::no_screen));

  const xcb_window_t window = xcb_generate_id(connection.get());
  const std::uint32_t event_mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  xcb_create_window(connection.get(), XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                    XCB_WINDOW_CLASS_COPY_FROM_PARENT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &event_mask);
  auto atoms = intern_atoms(connection.get());
  if (!atoms) return std::unexpected(atoms.error());
  if (xcb_flush(connection.get()) <= 0)
    return std::unexpected(
        clipboard_error::unknown(connection_error_text(xcb_connection_has_error(connection.get()))));
  return std::make_unique<X11Clipboard>(std::move(connection), window, *atoms);
}

}  // namespace zarvo
