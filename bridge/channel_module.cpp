#include "bridge/channel_module.hpp"

#include <mutex>

#include "shell/base/header_text.hpp"
#include "shell/core/app_manager.hpp"
#include "shell/core/channel_queue.hpp"
#include "shell/core/command_module.hpp"
#include "shell/core/reply_scripts.hpp"

namespace zarvo {

namespace {

class ChannelModule final : public CommandModule {
 public:
  explicit ChannelModule(std::shared_ptr<ChannelQueue> queue)
      : CommandModule(std::string(channel_module_name),
                      {{"fetch", RunsOn::main_thread, [this](const CommandCall& c) { return fetch(c); }}}),
        queue_(std::move(queue)) {}

  std::expected<void, std::string> setup(ShellHandle& app, const nlohmann::json&) override {
    queue_for(app);
    return {};
  }

  // A committed load: the old page's callbacks are gone, so are its bodies.
  // A load that only started may still fail or be cancelled, and then the
  // old page lives on and fetches what was stored for it.
  void on_page_load(const WebviewRef& view, std::string_view, PageLoadPhase phase) override {
    if (phase != PageLoadPhase::committed || !view) return;
    std::shared_ptr<ChannelQueue> queue;
    {
      std::lock_guard lock(mutex_);
      queue = queue_;
    }
    if (queue) queue->drop_view(view->label());
  }

 private:
  // The stored body is answered as it was stored: JSON text or raw bytes.
  CommandResult fetch(const CommandCall& c) {
    auto queue = queue_for(c.app);
    auto header = find_header(c.call.headers, channel_id_header);
    std::optional<std::uint32_t> id;
    if (header && is_visible_header_text(*header)) id = parse_decimal_u32(*header);
    if (!id) return std::unexpected("missing channel id header");
    auto body = queue ? queue->take(*id, c.call.caller()) : std::nullopt;
    if (!body) return std::unexpected("data not found");
    return std::move(*body);
  }

  std::shared_ptr<ChannelQueue> queue_for(const ShellHandle& app) {
    std::lock_guard lock(mutex_);
    if (!queue_) queue_ = app.manager().state().get<ChannelQueue>();
    return queue_;
  }

  std::mutex mutex_;
  std::shared_ptr<ChannelQueue> queue_;
};

}  // namespace

std::shared_ptr<ChannelQueue> make_channel_queue() { return std::make_shared<ChannelQueue>(); }

std::shared_ptr<Module> make_channel_module() { return std::make_shared<ChannelModule>(nullptr); }

std::shared_ptr<Module> make_channel_module(std::shared_ptr<ChannelQueue> queue) {
  return std::make_shared<ChannelModule>(std::move(queue));
}

}  // namespace zarvo
