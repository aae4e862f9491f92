// On X11, a thread with its own display connection that reads the raw key
// presses and releases of all master devices and hands each to the event loop
// as a device event.  The client libraries are loaded at run time.
#pragma once

#include <memory>

#include <gdk/gdk.h>

namespace zarvo {

class EventLoopProxy;

bool display_is_x11(GdkDisplay* display);

// Reports to standard error and ends the thread when a library cannot be
// loaded; the program goes on either way.
void start_raw_input_thread(const std::shared_ptr<EventLoopProxy>& loop);

}  // namespace zarvo
