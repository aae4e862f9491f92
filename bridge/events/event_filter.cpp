#include "bridge/events/event_filter.hpp"

#include <array>

namespace zarvo {

namespace {

constexpr unsigned bit(TargetKind kind) { return 1u << static_cast<unsigned>(kind); }

constexpr unsigned all_kinds = bit(TargetKind::any) | bit(TargetKind::any_label) | bit(TargetKind::app) |
                               bit(TargetKind::window) | bit(TargetKind::webview) |
                               bit(TargetKind::webview_window);

struct Reach {
  TargetKind emitted;
  unsigned records;
  bool by_label;
};

// Record kinds that an emission to each target kind reaches (besides Any).
constexpr std::array<Reach, 6> reach_table{{
    {TargetKind::any, all_kinds, false},
    {TargetKind::any_label,
     bit(TargetKind::any_label) | bit(TargetKind::window) | bit(TargetKind::webview) |
         bit(TargetKind::webview_window),
     true},
    {TargetKind::window, bit(TargetKind::any_label) | bit(TargetKind::window), true},
    {TargetKind::webview, bit(TargetKind::any_label) | bit(TargetKind::webview), true},
    {TargetKind::webview_window, bit(TargetKind::any_label) | bit(TargetKind::webview_window), true},
    {TargetKind::app, bit(TargetKind::app), false},
}};

constexpr unsigned window_event_records = bit(TargetKind::window) | bit(TargetKind::webview_window);

}  // namespace

EventFilter EventFilter::every() { return EventFilter(all_kinds, false, {}); }

EventFilter EventFilter::to(const ListenerTarget& target) {
  for (const auto& row : reach_table)
    if (row.emitted == target.kind) return EventFilter(row.records, row.by_label, row.by_label ? target.label : "");
  return every();
}

EventFilter EventFilter::window(std::string label) { return EventFilter(window_event_records, true, std::move(label)); }

bool EventFilter::passes(const ListenerTarget& record) const {
  if (record.kind == TargetKind::any) return true;
  if ((kinds_ & bit(record.kind)) == 0) return false;
  return !by_label_ || record.label == label_;
}

}  // namespace zarvo
