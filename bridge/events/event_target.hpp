// Which listeners an emission may reach, or which emissions a listener wants.
// JSON form: {"kind": "Any"} or {"kind": "Window", "label": "main"}.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace zarvo {

enum class TargetKind { any, any_label, app, window, webview, webview_window };

struct ListenerTarget {
  TargetKind kind = TargetKind::any;
  std::string label;  // only for the labelled kinds; empty otherwise

  static ListenerTarget any() { return {TargetKind::any, {}}; }
  static ListenerTarget app() { return {TargetKind::app, {}}; }
  static ListenerTarget any_label(std::string l) { return {TargetKind::any_label, std::move(l)}; }
  static ListenerTarget window(std::string l) { return {TargetKind::window, std::move(l)}; }
  static ListenerTarget webview(std::string l) { return {TargetKind::webview, std::move(l)}; }
  static ListenerTarget webview_window(std::string l) { return {TargetKind::webview_window, std::move(l)}; }

  bool operator==(const ListenerTarget&) const = default;
};

// "Any", "AnyLabel", "App", "Window", "Webview", "WebviewWindow".
std::string_view target_kind_name(TargetKind kind);

// Whether the kind carries a "label".
bool target_kind_has_label(TargetKind kind);

nlohmann::json target_to_json(const ListenerTarget& target);

// Reads the JSON form; the error is the reader's reason.  Keys other than
// "kind" and "label" are ignored, and so is a "label" of an unlabelled kind.
std::expected<ListenerTarget, std::string> target_from_json(const nlohmann::json& value);

}  // namespace zarvo
