#include "plugins/clipboard/wayland_clipboard.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <future>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "plugins/clipboard/clipboard_errors.hpp"
#include "plugins/clipboard/data_control_protocols.hpp"
#include "plugins/clipboard/wayland_connection.hpp"
#include "shell/base/write_all.hpp"

namespace zarvo {

namespace {

// Text is offered under every type programs ask text for.
constexpr std::array<const char*, 5> text_mime_types{"text/plain", "text/plain;charset=utf-8", "STRING", "UTF8_STRING",
                                                     "TEXT"};

struct Global {
  std::uint32_t name;
  std::uint32_t version;
};

// What the compositor's registry announced on the first round trip.
struct Globals {
  std::vector<Global> seats;
  std::optional<Global> ext_manager;
  std::optional<Global> wlr_manager;

  static void on_global(void* data, wl_registry*, std::uint32_t name, const char* interface, std::uint32_t version) {
    auto* self = static_cast<Globals*>(data);
    const std::string_view announced(interface);
    if (announced == wl_seat_interface.name)
      self->seats.push_back({name, version});
    else if (announced == ExtDataControl::manager_name)
      self->ext_manager = Global{name, version};
    else if (announced == WlrDataControl::manager_name && version >= 1)
      self->wlr_manager = Global{name, version};
  }
  static void on_global_remove(void*, wl_registry*, std::uint32_t) {}
  static constexpr wl_registry_listener listener{on_global, on_global_remove};
};

struct RegistryDestroy {
  void operator()(wl_registry* r) const { wl_registry_destroy(r); }
};

// A connection and what its registry offers.  The registry keeps announcing
// to its listener for as long as the connection serves, so what it writes to
// stays at one address while the connection moves.
struct Compositor {
  WaylandConnection display;
  std::unique_ptr<wl_registry, RegistryDestroy> registry;
  std::unique_ptr<Globals> globals;

  static std::expected<Compositor, std::string> connect() {
    auto display = connect_to_compositor();
    if (!display) return std::unexpected(display.error());
    Compositor c{std::move(*display), nullptr, std::make_unique<Globals>()};
    c.registry.reset(wl_display_get_registry(c.display.get()));
    if (!c.registry) return std::unexpected(std::string(clipboard_error::wayland_communication));
    wl_registry_add_listener(c.registry.get(), &Globals::listener, c.globals.get());
    if (wl_display_roundtrip(c.display.get()) < 0)
      return std::unexpected(std::string(clipboard_error::wayland_communication));
    return c;
  }

  // The detail text when no clipboard can be set through it.
  std::optional<std::string> unusable() const {
    if (globals->seats.empty()) return std::string(clipboard_error::no_seats);
    if (!globals->ext_manager && !globals->wlr_manager)
      return clipboard_error::wayland_protocol_missing(WlrDataControl::manager_name, 1);
    return std::nullopt;
  }
};

// One write's selection on every seat, served until all are replaced.  Lives
// on its serving thread.
template <class P>
class SelectionServer {
 public:
  SelectionServer(Compositor compositor, std::string text) : compositor_(std::move(compositor)), text_(std::move(text)) {}

  ~SelectionServer() {
    for (auto& seat : seats_) {
      if (seat.source) P::destroy(seat.source);
      if (seat.device) P::destroy(seat.device);
      wl_seat_destroy(seat.seat);
    }
    if (manager_) P::destroy(manager_);
    if (!seats_.empty() || manager_) wl_display_flush(compositor_.display.get());
  }

  // Sets the selection on every seat; the error is the page's detail text.
  std::expected<void, std::string> prepare(const Global& manager_global) {
    wl_registry* registry = compositor_.registry.get();
    manager_ = static_cast<typename P::Manager*>(
        wl_registry_bind(registry, manager_global.name, P::manager_interface(), 1));
    // Nothing is dispatched until the round trip below, so the list stays as
    // it is while it is walked; seats announced later are not served.
    seats_.reserve(compositor_.globals->seats.size());
    for (const Global& global : compositor_.globals->seats) {
      auto* seat = static_cast<wl_seat*>(wl_registry_bind(registry, global.name, &wl_seat_interface, 1));
      SeatSelection& entry = seats_.emplace_back(SeatSelection{this, seat, nullptr, nullptr});
      entry.device = P::get_device(manager_, seat);
      P::add_listener(entry.device, &device_listener, &entry);
      entry.source = P::create_source(manager_);
      P::add_listener(entry.source, &source_listener, &entry);
      for (const char* type : text_mime_types) P::offer(entry.source, type);
      P::set_selection(entry.device, entry.source);
    }
    if (wl_display_roundtrip(compositor_.display.get()) < 0)
      return std::unexpected(std::string(clipboard_error::wayland_communication));
    return {};
  }

  void serve() {
    while (serving() && wl_display_dispatch(compositor_.display.get()) >= 0) {
    }
  }

 private:
  struct SeatSelection {
    SelectionServer* server;
    wl_seat* seat;
    typename P::Device* device;
    typename P::Source* source;
  };

  bool serving() const {
    for (const auto& seat : seats_)
      if (seat.source) return true;
    return false;
  }

  static void on_send(void* data, typename P::Source*, const char*, std::int32_t fd) {
    auto* seat = static_cast<SeatSelection*>(data);
    // Every type carries the same bytes; the reader may be slow, so block.
    const int flags = fcntl(fd, F_GETFL);
    if (flags != -1) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    (void)write_all(fd, seat->server->text_.data(), seat->server->text_.size());
    close(fd);
  }
  static void on_cancelled(void* data, typename P::Source* source) {
    auto* seat = static_cast<SeatSelection*>(data);
    P::destroy(source);
    seat->source = nullptr;
  }
  static void on_data_offer(void*, typename P::Device*, typename P::Offer* offer) { P::destroy(offer); }
  static void on_selection(void*, typename P::Device*, typename P::Offer*) {}
  // The seat went away: its selection can no longer be replaced.
  static void on_finished(void* data, typename P::Device* device) {
    auto* seat = static_cast<SeatSelection*>(data);
    P::destroy(device);
    seat->device = nullptr;
    if (seat->source) P::destroy(seat->source);
    seat->source = nullptr;
  }

  static constexpr typename P::SourceListener source_listener{on_send, on_cancelled};
  static constexpr typename P::DeviceListener device_listener{on_data_offer, on_selection, on_finished, on_selection};

  Compositor compositor_;
  std::string text_;
  typename P::Manager* manager_ = nullptr;
  std::vector<SeatSelection> seats_;
};

template <class P>
void prepare_and_serve(Compositor compositor, const Global& manager, std::string text,
                       std::promise<std::expected<void, std::string>>& prepared) {
  SelectionServer<P> server(std::move(compositor), std::move(text));
  auto ready = server.prepare(manager);
  const bool ok = ready.has_value();
  prepared.set_value(std::move(ready));
  if (ok) server.serve();
}

// The serving thread of one write.
void serve_text(std::string text, std::promise<std::expected<void, std::string>> prepared) {
  auto compositor = Compositor::connect();
  if (!compositor) return prepared.set_value(std::unexpected(compositor.error()));
  if (auto reason = compositor->unusable()) return prepared.set_value(std::unexpected(std::move(*reason)));
  if (auto ext = compositor->globals->ext_manager)
    prepare_and_serve<ExtDataControl>(std::move(*compositor), *ext, std::move(text), prepared);
  else
    prepare_and_serve<WlrDataControl>(std::move(*compositor), *compositor->globals->wlr_manager, std::move(text),
                                      prepared);
}

class WaylandClipboard final : public ClipboardBackend {
 public:
  std::expected<void, std::string> write_text(std::string_view text) override {
    std::promise<std::expected<void, std::string>> prepared;
    auto outcome = prepared.get_future();
    try {
      std::thread(serve_text, std::string(text), std::move(prepared)).detach();
    } catch (const std::system_error&) {
      return std::unexpected(clipboard_error::unknown(clipboard_error::handler_stopped));
    }
    auto result = outcome.get();
    if (!result) return std::unexpected(clipboard_error::unknown(result.error()));
    return {};
  }
};

}  // namespace

ClipboardOpening open_wayland_clipboard() {
  auto compositor = Compositor::connect();
  if (!compositor) return std::unexpected(compositor.error());
  if (auto reason = compositor->unusable()) return std::unexpected(std::move(*reason));
  return std::make_unique<WaylandClipboard>();
}

}  // namespace zarvo
