// Which listener records one emission reaches.  A record of kind Any is always
// reached; otherwise the emission's kind decides which record kinds it
// reaches, and labelled emissions also compare labels exactly.
#pragma once

#include <string>

#include "bridge/events/event_target.hpp"

namespace zarvo {

class EventFilter {
 public:
  // emit_event: every record.
  static EventFilter every();
  // emit_event_to: a target of kind Any is the same as every().
  static EventFilter to(const ListenerTarget& target);
  // The framework's window events of the window with this label.
  static EventFilter window(std::string label);

  bool passes(const ListenerTarget& record) const;

 private:
  EventFilter(unsigned kinds, bool by_label, std::string label)
      : kinds_(kinds), by_label_(by_label), label_(std::move(label)) {}
  unsigned kinds_;  // bit per TargetKind reached
  bool by_label_;
  std::string label_;
};

}  // namespace zarvo
