#include "shell/core/channel_queue.hpp"

#include <algorithm>
#include <atomic>

namespace zarvo {

std::uint32_t next_channel_id() {
  static std::atomic<std::uint32_t> counter{0};
  return counter.fetch_add(1, std::memory_order_relaxed);
}

std::uint32_t ChannelQueue::store(const PageDocument& owner, BridgeReply body) {
  std::uint32_t id = next_channel_id();
  std::lock_guard lock(mutex_);
  // Entries of destroyed views would otherwise stay until the process ends;
  // sweeping when the map has doubled keeps a store cheap on average.
  if (entries_.size() >= sweep_at_) {
    sweep_gone_views_locked();
    sweep_at_ = std::max<std::size_t>(64, entries_.size() * 2);
  }
  entries_.insert_or_assign(
      id, Entry{owner.view, owner.number, owner.view ? owner.view->label() : std::string(), std::move(body)});
  return id;
}

std::optional<BridgeReply> ChannelQueue::take(std::uint32_t id, const PageDocument& requester) {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(id);
  if (it == entries_.end()) return std::nullopt;
  auto owner = it->second.owner.lock();
  if (!owner || owner != requester.view || it->second.owner_document != requester.number) return std::nullopt;
  BridgeReply body = std::move(it->second.body);
  entries_.erase(it);
  return body;
}

void ChannelQueue::drop_view(std::string_view label) {
  std::lock_guard lock(mutex_);
  std::erase_if(entries_, [&](const auto& item) { return item.second.owner_label == label; });
}

std::size_t ChannelQueue::size() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

void ChannelQueue::sweep_gone_views_locked() {
  std::erase_if(entries_, [](const auto& item) {
    auto owner = item.second.owner.lock();
    return !owner || !owner->alive();
  });
}

}  // namespace zarvo
