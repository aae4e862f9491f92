// The script that hands one emission to a page's dispatcher:
//   (function () { const fn = window['<dispatcher>']; fn && fn({event: '<name>',
//   payload: <payload>}, <ids>) })()
// The part up to the ids is built once per emission and shared by every view.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "bridge/events/event_message.hpp"

namespace zarvo {

inline constexpr std::string_view listeners_dispatcher_name = "__internal_unstable_listeners_function_id__";
inline constexpr std::string_view listeners_records_name = "__internal_unstable_listeners_object_id__";

class DeliveryScript {
 public:
  // The name goes between single quotes unescaped: the name rule admits no
  // quote, backslash or line break.
  explicit DeliveryScript(const EventMessage& message);

  // The script for one view with the ids of the records the emission reaches.
  std::string for_ids(std::span<const std::uint32_t> ids) const;

 private:
  std::string head_;
};

}  // namespace zarvo
