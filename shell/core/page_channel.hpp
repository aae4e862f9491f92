// Delivery through channels: a callback channel for one fallback answer, and
// PageChannel, a page callback that a command sends indexed messages to.
#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "shell/core/bridge_reply.hpp"
#include "shell/core/channel_queue.hpp"
#include "shell/core/webview_handle.hpp"

namespace zarvo {

// Any thread.  Small bodies are evaluated in the page; large ones are stored
// and the page fetches them.  body: ok_json or ok_bytes.  Only the document
// reaches the body: after a new commit it is dropped.
void send_through_callback_channel(ChannelQueue& queue, const PageDocument& document, std::uint32_t callback_id,
                                   BridgeReply body);

class PageChannel {
 public:
  // Messages reach only this document of the view; after the view commits
  // another they are dropped (the channel still counts them).
  PageChannel(std::shared_ptr<ChannelQueue> queue, PageDocument document, std::uint32_t callback_id);
  // Letting go sends the end message, once.
  ~PageChannel();
  PageChannel(const PageChannel&) = delete;
  PageChannel& operator=(const PageChannel&) = delete;

  // Any thread: the next indexed message.  False when the view has gone.
  bool send(BridgeReply body);
  bool send_json(const nlohmann::json& value) { return send(BridgeReply::ok(value)); }

  // Sends the end message now; later sends and the destructor do nothing.
  void close();

  std::uint32_t callback_id() const { return callback_id_; }

 private:
  std::shared_ptr<ChannelQueue> queue_;
  PageDocument document_;
  std::uint32_t callback_id_;
  std::atomic<std::uint64_t> next_index_{0};
  std::atomic<bool> closed_{false};
};

using PageChannelPtr = std::shared_ptr<PageChannel>;

// The argument form "__CHANNEL__:<id>"; the error is the reason
// ("invalid channel string" or "invalid channel ID").
std::expected<std::uint32_t, std::string> parse_channel_argument(std::string_view text);

}  // namespace zarvo
