#include "bridge/channel_module.hpp"

#include <mutex>

#include "bridge/channel_queue.hpp"
#include "bridge/header_text.hpp"
#include "bridge/reply_scripts.hpp"
#include "shell/app_manager.hpp"
#include "shell/shell_handle.hpp"

namespace zarvo {

namespace {

class ChannelModule final : public Module {
 public:
  explicit ChannelModule(std::shared_ptr<ChannelQueue> queue) : queue_(std::move(queue)) {}

  std::string_view name() const override { return channel_module_name; }

  std::expected<void, std::string> setup(ShellHandle& app, const nlohmann::json&) override {
    queue_for(app);
    return {};
  }

  // Main thread: the fetch is answered before the handler returns.
  bool handle(ShellHandle& app, ModuleCall& call) override {
    if (call.command != "fetch") return false;
    auto queue = queue_for(app);
    auto header = find_header(call.headers, channel_id_header);
    std::optional<std::uint32_t> id;
    if (header && is_visible_header_text(*header)) id = parse_decimal_u32(*header);
    if (!id) {
      call.reply->answer(BridgeReply::error_text("missing channel id header"));
      return true;
    }
    auto body = queue ? queue->take(*id, call.view) : std::nullopt;
    if (!body) {
      call.reply->answer(BridgeReply::error_text("data not found"));
      return true;
    }
    call.reply->answer(std::move(*body));
    return true;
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
  std::shared_ptr<ChannelQueue> queue_for(ShellHandle& app) {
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
