// The clipboard-manager plug-in: "write_text" on the desktop clipboard,
// opened once at set-up, handed over to a clipboard manager at the end of
// the run.
#pragma once

#include <functional>
#include <memory>

#include "plugins/clipboard/clipboard_backend.hpp"
#include "shell/core/command_module.hpp"

namespace zarvo {

// The opening outcome and the open back end, behind the plug-in's lock.
class ClipboardSlot;

class ClipboardManagerPlugin : public CommandModule {
 public:
  using Opener = std::function<ClipboardOpening()>;

  // open: how the clipboard is opened at set-up (the desktop's by default).
  explicit ClipboardManagerPlugin(Opener open = open_desktop_clipboard);

  // The opening's failure is kept for every write, not a set-up failure.
  std::expected<void, std::string> setup(ShellHandle& app, const nlohmann::json& settings) override;
  void on_run_event(ShellHandle& app, const RunEvent& event) override;

 private:
  ClipboardManagerPlugin(Opener open, std::shared_ptr<ClipboardSlot> slot);

  Opener open_;
  std::shared_ptr<ClipboardSlot> slot_;
};

}  // namespace zarvo
