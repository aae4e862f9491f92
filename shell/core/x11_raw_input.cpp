#include "shell/core/x11_raw_input.hpp"

#include <dlfcn.h>

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <gdk/gdkx.h>

#include <cstdio>
#include <exception>
#include <thread>

#include "shell/base/callback_guard.hpp"
#include "shell/core/event_loop.hpp"
#include "shell/core/module.hpp"

namespace zarvo {

namespace {

// The few entry points the thread needs, looked up by name.
struct XLibrary {
  void* x11 = nullptr;
  void* xi = nullptr;
  decltype(&XOpenDisplay) open_display = nullptr;
  decltype(&XDefaultRootWindow) default_root = nullptr;
  decltype(&XQueryExtension) query_extension = nullptr;
  decltype(&XNextEvent) next_event = nullptr;
  decltype(&XGetEventData) get_event_data = nullptr;
  decltype(&XFreeEventData) free_event_data = nullptr;
  decltype(&XFlush) flush = nullptr;
  decltype(&XISelectEvents) select_events = nullptr;
};

template <class F>
bool bind(void* lib, const char* name, F& out) {
  out = reinterpret_cast<F>(dlsym(lib, name));
  return out != nullptr;
}

bool load(XLibrary& x) {
  x.x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
  if (!x.x11) x.x11 = dlopen("libX11.so", RTLD_LAZY | RTLD_LOCAL);
  if (!x.x11) {
    std::fprintf(stderr, "raw input: failed to load libX11: %s\n", dlerror());
    return false;
  }
  x.xi = dlopen("libXi.so.6", RTLD_LAZY | RTLD_LOCAL);
  if (!x.xi) {
    std::fprintf(stderr, "raw input: failed to load libXi: %s\n", dlerror());
    return false;
  }
  bool ok = bind(x.x11, "XOpenDisplay", x.open_display) && bind(x.x11, "XDefaultRootWindow", x.default_root) &&
            bind(x.x11, "XQueryExtension", x.query_extension) && bind(x.x11, "XNextEvent", x.next_event) &&
            bind(x.x11, "XGetEventData", x.get_event_data) && bind(x.x11, "XFreeEventData", x.free_event_data) &&
            bind(x.x11, "XFlush", x.flush) && bind(x.xi, "XISelectEvents", x.select_events);
  if (!ok) std::fprintf(stderr, "raw input: a required X11 function is missing\n");
  return ok;
}

void read_raw_keys(std::weak_ptr<EventLoopProxy> loop) {
  XLibrary x;
  if (!load(x)) return;
  Display* display = x.open_display(nullptr);
  if (!display) {
    std::fprintf(stderr, "raw input: cannot open the X display\n");
    return;
  }
  int opcode = 0, first_event = 0, first_error = 0;
  if (!x.query_extension(display, "XInputExtension", &opcode, &first_event, &first_error)) {
    std::fprintf(stderr, "raw input: the X server has no XInput extension\n");
    return;
  }
  unsigned char mask_bits[XIMaskLen(XI_LASTEVENT)] = {};
  XISetMask(mask_bits, XI_RawKeyPress);
  XISetMask(mask_bits, XI_RawKeyRelease);
  XIEventMask mask{XIAllMasterDevices, sizeof(mask_bits), mask_bits};
  x.select_events(display, x.default_root(display), &mask, 1);
  x.flush(display);
  for (;;) {
    XEvent event;
    x.next_event(display, &event);
    XGenericEventCookie* cookie = &event.xcookie;
    if (cookie->type != GenericEvent || cookie->extension != opcode) continue;
    if (!x.get_event_data(display, cookie)) continue;
    int evtype = cookie->evtype;
    unsigned keycode = 0;
    if (evtype == XI_RawKeyPress || evtype == XI_RawKeyRelease)
      keycode = static_cast<unsigned>(static_cast<XIRawEvent*>(cookie->data)->detail);
    x.free_event_data(display, cookie);
    if (evtype != XI_RawKeyPress && evtype != XI_RawKeyRelease) continue;
    auto proxy = loop.lock();
    if (!proxy) return;
    proxy->post_run_event(
        RunEvent{RunEventKind::device_event, {}, evtype == XI_RawKeyPress ? "key-pressed" : "key-released", keycode});
  }
}

}  // namespace

bool display_is_x11(GdkDisplay* display) { return display != nullptr && GDK_IS_X11_DISPLAY(display); }

void start_raw_input_thread(const std::shared_ptr<EventLoopProxy>& loop) {
  try {
    std::thread([weak = std::weak_ptr<EventLoopProxy>(loop)] { guarded("raw input", [&] { read_raw_keys(weak); }); })
        .detach();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "raw input: cannot start the thread: %s\n", e.what());
  }
}

}  // namespace zarvo
