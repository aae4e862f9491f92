/*
 * Serves the page's `write_text` command from a clipboard that is opened at set-up and given up on
 * the exit event. The command handler and the plug-in share one slot, whose mutex orders opening,
 * writes and release. A failed opening leaves set-up successful and becomes the answer to later
 * writes.
 */
#include "plugins/clipboard/clipboard_plugin.hpp"

#include <mutex>
#include <optional>

#include "plugins/clipboard/clipboard_errors.hpp"
#include "shell/core/call_args.hpp"

namespace zarvo {

class ClipboardSlot {
 public:
  // Set-up, once: the outcome never changes afterwards.
  void open(const ClipboardManagerPlugin::Opener& opener) {
    std::lock_guard lock(mutex_);
    if (opened_) return;
    // Set before the opener runs, so a further open() never calls it again, whatever the first
    // call's outcome.
    opened_ = true;
    auto opening = opener();
    if (opening)
      backend_ = std::move(*opening);
    else
      open_error_ = std::move(opening.error());
  }

  std::expected<void, std::string> write_text(std::string_view text) {
    std::lock_guard lock(mutex_);
    // Tested first, so that a failed opening keeps reporting its own cause, even after release().
    if (open_error_) return std::unexpected(*open_error_);
    // Not opened yet, or released at the end of the run.
    if (!backend_) return std::unexpected(clipboard_error::unknown(clipboard_error::handler_stopped));
    return backend_->write_text(text);
  }

  // End of the run: writes that come after it find the slot empty.
  void release() {
    // Declared before the lock and so destroyed after it: the back end's destructor runs with the
    // mutex already free. Its release() still runs under the mutex, after a write in progress has
    // finished.
    std::unique_ptr<ClipboardBackend> backend;
    std::lock_guard lock(mutex_);
    backend = std::move(backend_);
    if (backend) backend->release();
  }

 private:
  std::mutex mutex_;
  bool opened_ = false;
  std::optional<std::string> open_error_;
  std::unique_ptr<ClipboardBackend> backend_;
};

ClipboardManagerPlugin::ClipboardManagerPlugin(Opener open)
    : ClipboardManagerPlugin(std::move(open), std::make_shared<ClipboardSlot>()) {}

// The slot comes in as a parameter because the base class is built before slot_ exists, and the
// handler passed to the base needs its own copy. The handler captures no `this`.
ClipboardManagerPlugin::ClipboardManagerPlugin(Opener open, std::shared_ptr<ClipboardSlot> slot)
    : CommandModule("clipboard-manager",
                    {
                        {"write_text", RunsOn::worker,
                         [slot](const CommandCall& c) -> CommandResult {
                           // "label" has no effect here, but must be a text.
                           auto args = read_args(c.call, Arg<std::string>{"text"}, OptionalArg<std::string>{"label"});
                           if (!args) return std::unexpected(args.error());
                           if (auto written = slot->write_text(std::get<0>(*args)); !written)
                             return std::unexpected(std::move(written.error()));
                           return nullptr;
                         }},
                    }),
      open_(std::move(open)),
      slot_(std::move(slot)) {}

std::expected<void, std::string> ClipboardManagerPlugin::setup(ShellHandle&, const nlohmann::json&) {
  slot_->open(open_);
  return {};
}

void ClipboardManagerPlugin::on_run_event(ShellHandle&, const RunEvent& event) {
  // Harmless without an open back end, since release() checks for null.
  if (event.kind == RunEventKind::exit) slot_->release();
}

}  // namespace zarvo
