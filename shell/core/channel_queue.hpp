// Bodies waiting to be fetched once over the "ipc" scheme, by channel id.
// Each entry belongs to the document it was stored for: a fetch from another
// view, or from a later page of the same view, finds nothing, and a view's
// unfetched entries go when it loads a new page or is destroyed (the old
// page's callbacks are gone by then).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "shell/core/bridge_reply.hpp"
#include "shell/core/webview_handle.hpp"

namespace zarvo {

// The process-wide channel-id counter: 0 first, then one more each time
// (wrapping), whichever channel stores a body.
std::uint32_t next_channel_id();

class ChannelQueue {
 public:
  // body: ok_json or ok_bytes.  Gives the id to fetch it by.
  std::uint32_t store(const PageDocument& owner, BridgeReply body);

  // Removes and gives the entry when it exists and belongs to this document.
  std::optional<BridgeReply> take(std::uint32_t id, const PageDocument& requester);

  // Drops every entry of the view with this label.
  void drop_view(std::string_view label);

  std::size_t size() const;

 private:
  struct Entry {
    std::weak_ptr<WebviewHandle> owner;
    std::uint64_t owner_document = 0;
    std::string owner_label;
    BridgeReply body;
  };
  void sweep_gone_views_locked();

  mutable std::mutex mutex_;
  std::map<std::uint32_t, Entry> entries_;
  std::size_t sweep_at_ = 64;
};

}  // namespace zarvo
