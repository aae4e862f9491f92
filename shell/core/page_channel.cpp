#include "shell/core/page_channel.hpp"

#include "shell/base/header_text.hpp"
#include "shell/core/reply_scripts.hpp"

namespace zarvo {

void send_through_callback_channel(ChannelQueue& queue, const PageDocument& document, std::uint32_t callback_id,
                                   BridgeReply body) {
  if (!document.view) return;
  if (channel_body_fits_script(body)) {
    document.eval(callback_channel_inline_script(callback_id, body));
    return;
  }
  std::uint32_t channel_id = queue.store(document, std::move(body));
  document.eval(callback_channel_fetch_script(channel_id, callback_id));
}

PageChannel::PageChannel(std::shared_ptr<ChannelQueue> queue, PageDocument document, std::uint32_t callback_id)
    : queue_(std::move(queue)), document_(std::move(document)), callback_id_(callback_id) {}

PageChannel::~PageChannel() { close(); }

bool PageChannel::send(BridgeReply body) {
  if (closed_.load() || !document_.alive()) return false;
  std::uint64_t index = next_index_.fetch_add(1);
  if (channel_body_fits_script(body)) {
    document_.eval(page_channel_inline_script(callback_id_, body, index));
  } else {
    std::uint32_t channel_id = queue_->store(document_, std::move(body));
    document_.eval(page_channel_fetch_script(channel_id, callback_id_, index));
  }
  return true;
}

void PageChannel::close() {
  if (closed_.exchange(true)) return;
  if (document_.alive()) document_.eval(page_channel_end_script(callback_id_, next_index_.load()));
}

std::expected<std::uint32_t, std::string> parse_channel_argument(std::string_view text) {
  constexpr std::string_view prefix = "__CHANNEL__:";
  if (!text.starts_with(prefix)) return std::unexpected(std::string("invalid channel string"));
  auto id = parse_decimal_u32(text.substr(prefix.size()));
  if (!id) return std::unexpected(std::string("invalid channel ID"));
  return *id;
}

}  // namespace zarvo
