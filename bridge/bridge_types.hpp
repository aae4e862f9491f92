// The page bridge's values: one received call, one answer, and the once-only
// way back to the page.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace zarvo {

using Bytes = std::vector<std::uint8_t>;
using HeaderList = std::vector<std::pair<std::string, std::string>>;

// A call's body: a JSON value, or raw bytes.
using BridgeBody = std::variant<nlohmann::json, Bytes>;

struct BridgeReply {
  enum class Kind { ok_json, ok_bytes, error };
  Kind kind = Kind::ok_json;
  std::string json;  // ok_json: the JSON text; error: the JSON text of the error value
  Bytes bytes;       // ok_bytes

  static BridgeReply ok(const nlohmann::json& value);
  static BridgeReply ok_raw(Bytes b) { return {Kind::ok_bytes, {}, std::move(b)}; }
  // A plain error message, sent as a JSON string.
  static BridgeReply error_text(std::string_view message);
  static BridgeReply error_value(const nlohmann::json& value);
};

// First answer wins, from any thread; later answers are dropped.  Dropping a
// slot without answering leaves the call unanswered.
class ReplySlot {
 public:
  using Deliver = std::function<void(BridgeReply)>;
  explicit ReplySlot(Deliver deliver) : deliver_(std::move(deliver)) {}

  // Returns false when the slot had already been answered.
  bool answer(BridgeReply reply) {
    Deliver d;
    {
      std::lock_guard lock(mutex_);
      if (!deliver_) return false;
      d = std::move(deliver_);
      deliver_ = nullptr;
    }
    d(std::move(reply));
    return true;
  }

  bool answered() const {
    std::lock_guard lock(mutex_);
    return !deliver_;
  }

 private:
  mutable std::mutex mutex_;
  Deliver deliver_;
};

using ReplySlotPtr = std::shared_ptr<ReplySlot>;

}  // namespace zarvo
