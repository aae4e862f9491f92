#include "bridge/events/event_target.hpp"

#include <array>
#include <utility>

#include "shell/base/json_messages.hpp"

namespace zarvo {

namespace {

struct KindRow {
  TargetKind kind;
  std::string_view name;
  bool labelled;
};

constexpr std::array<KindRow, 6> kind_rows{{
    {TargetKind::any, "Any", false},
    {TargetKind::any_label, "AnyLabel", true},
    {TargetKind::app, "App", false},
    {TargetKind::window, "Window", true},
    {TargetKind::webview, "Webview", true},
    {TargetKind::webview_window, "WebviewWindow", true},
}};

const KindRow& row_of(TargetKind kind) {
  for (const auto& row : kind_rows)
    if (row.kind == kind) return row;
  return kind_rows[0];
}

constexpr std::string_view kind_list = "`Any`, `AnyLabel`, `App`, `Window`, `Webview`, `WebviewWindow`";

}  // namespace

std::string_view target_kind_name(TargetKind kind) { return row_of(kind).name; }

bool target_kind_has_label(TargetKind kind) { return row_of(kind).labelled; }

nlohmann::json target_to_json(const ListenerTarget& target) {
  nlohmann::json out = nlohmann::json::object();
  out["kind"] = std::string(target_kind_name(target.kind));
  if (target_kind_has_label(target.kind)) out["label"] = target.label;
  return out;
}

std::expected<ListenerTarget, std::string> target_from_json(const nlohmann::json& value) {
  if (!value.is_object())
    return std::unexpected(invalid_type_message(value, "a listener target object"));
  auto kind_it = value.find("kind");
  if (kind_it == value.end()) return std::unexpected(std::string("missing field `kind`"));
  if (!kind_it->is_string())
    return std::unexpected("`kind`: " + invalid_type_message(*kind_it, "a string"));
  const auto& kind_text = kind_it->get_ref<const std::string&>();
  const KindRow* found = nullptr;
  for (const auto& row : kind_rows)
    if (row.name == kind_text) found = &row;
  if (!found)
    return std::unexpected("unknown listener target kind `" + kind_text + "`, expected one of " + std::string(kind_list));
  ListenerTarget target{found->kind, {}};
  if (!found->labelled) return target;
  auto label_it = value.find("label");
  if (label_it == value.end()) return std::unexpected(std::string("missing field `label`"));
  if (!label_it->is_string())
    return std::unexpected("`label`: " + invalid_type_message(*label_it, "a string"));
  target.label = label_it->get<std::string>();
  return target;
}

}  // namespace zarvo
