// The page step of one emission: for each web view with records for the
// event, the delivery script with the ids of the records the filter passes
// (the list may be empty).  Views that are gone get nothing.
//
// Lock order: the caller holds the web-view registry's lock over `views`;
// the page records' lock is taken inside it, never the other way round.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "bridge/events/event_delivery_script.hpp"
#include "bridge/events/event_filter.hpp"
#include "bridge/events/event_message.hpp"
#include "bridge/events/listener_registry.hpp"

namespace zarvo {

// views: view label to a pointer to a view with alive() and
// eval(std::string), in the registry's own order.
template <class ViewMap>
void deliver_to_pages(const ViewMap& views, const ListenerRegistry& listeners, const EventMessage& message,
                      const EventFilter& filter) {
  std::optional<DeliveryScript> script;  // built at the first view that needs it
  std::vector<std::uint32_t> ids;
  listeners.with_page_records([&](const PageRecords& records) {
    for (const auto& [label, view] : views) {
      auto view_it = records.find(label);
      if (view_it == records.end()) continue;
      auto event_it = view_it->second.find(message.event);
      if (event_it == view_it->second.end()) continue;
      if (!view || !view->alive()) continue;
      ids.clear();
      for (const auto& [id, target] : event_it->second)
        if (filter.passes(target)) ids.push_back(id);
      if (!script) script.emplace(message);
      view->eval(script->for_ids(ids));
    }
  });
}

}  // namespace zarvo
