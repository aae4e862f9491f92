// A desktop clipboard the shell writes text to: X11 or Wayland data-control,
// chosen once when the clipboard plug-in is set up.
#pragma once

#include <expected>
#include <memory>
#include <string>
#include <string_view>

namespace zarvo {

class ClipboardBackend {
 public:
  virtual ~ClipboardBackend() = default;

  // Any thread; the plug-in serialises writes.  The error is the page's text.
  virtual std::expected<void, std::string> write_text(std::string_view text) = 0;

  // At the end of the run: hands the text over to a clipboard manager where
  // the desktop keeps one, and stops serving.  Called once, after which
  // nothing else is called.
  virtual void release() {}
};

using ClipboardOpening = std::expected<std::unique_ptr<ClipboardBackend>, std::string>;

// Wayland data-control when "WAYLAND_DISPLAY" is set (even empty) and the
// compositor offers a seat and the protocol, else X11.  The error is the
// page's text for the X11 failure.
ClipboardOpening open_desktop_clipboard();

}  // namespace zarvo
