#include "bridge/bridge_scripts.hpp"

#include <nlohmann/json.hpp>

#include "bridge_scripts_js.hpp"

namespace zarvo {

namespace {

// A text as a script string literal.  JSON string syntax is a subset of
// script string syntax; invalid UTF-8 is replaced rather than thrown on.
std::string script_literal(std::string_view text) {
  return nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Every placeholder token occurs once in its script; a missing token means the
// .js file and this code disagree, which the tests catch.
std::string fill(std::string_view script, std::string_view token, std::string_view value) {
  std::string out(script);
  if (auto at = out.find(token); at != std::string::npos) out.replace(at, token.size(), value);
  return out;
}

}  // namespace

std::string_view ipc_handler_script() { return ipc_handler_js; }

std::string_view marker_script() { return marker_js; }

std::string render_transport_script(std::string_view bridge_key) {
  return fill(transport_js, "__ZARVO_INVOKE_KEY_LITERAL__", script_literal(bridge_key));
}

std::string render_metadata_script(std::string_view window_label, std::string_view webview_label) {
  std::string out = fill(metadata_js, "__ZARVO_WINDOW_LABEL__", script_literal(window_label));
  return fill(out, "__ZARVO_WEBVIEW_LABEL__", script_literal(webview_label));
}

std::string render_core_bundle(bool freeze_prototype, std::string_view pattern_name) {
  std::string out;
  if (freeze_prototype) {
    out.append(freeze_prototype_js);
    out.push_back('\n');
  }
  out.append(fill(pattern_js, "__ZARVO_PATTERN_NAME__", script_literal(pattern_name)));
  out.push_back('\n');
  out.append(dispatcher_js);
  out.push_back('\n');
  out.append(core_js);
  if (!event_part_js.empty()) {
    out.push_back('\n');
    out.append(event_part_js);
  }
  return out;
}

std::string wrap_page_init_script(std::string_view script) {
  std::string out = "(function () { ";
  out.append(script);
  out.append(" })();");
  return out;
}

}  // namespace zarvo
