#include "bridge/bridge_scripts.hpp"

#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "bridge_scripts_js.hpp"

namespace zarvo {

namespace {

// A text as a script string literal.  JSON string syntax is a subset of
// script string syntax; invalid UTF-8 is replaced rather than thrown on.
std::string script_literal(std::string_view text) {
  return nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

struct Placeholder {
  std::string_view token;
  std::string value;
};

// Every placeholder token occurs once in its script; a missing token means the
// .js file and this code disagree, which the tests catch.  All tokens are
// found in the template itself, so a value that happens to spell another
// token (a window label may) is never filled in a second time.
std::string fill(std::string_view script, std::initializer_list<Placeholder> placeholders) {
  std::vector<std::pair<std::size_t, const Placeholder*>> found;
  for (const auto& p : placeholders)
    if (auto at = script.find(p.token); at != std::string_view::npos) found.emplace_back(at, &p);
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string out;
  std::size_t from = 0;
  for (const auto& [at, p] : found) {
    out.append(script.substr(from, at - from));
    out.append(p->value);
    from = at + p->token.size();
  }
  out.append(script.substr(from));
  return out;
}

}  // namespace

std::string_view ipc_handler_script() { return ipc_handler_js; }

std::string_view marker_script() { return marker_js; }

std::string render_transport_script(std::string_view bridge_key) {
  return fill(transport_js, {{"__ZARVO_INVOKE_KEY_LITERAL__", script_literal(bridge_key)}});
}

std::string render_metadata_script(std::string_view window_label, std::string_view webview_label) {
  return fill(metadata_js, {{"__ZARVO_WINDOW_LABEL__", script_literal(window_label)},
                            {"__ZARVO_WEBVIEW_LABEL__", script_literal(webview_label)}});
}

std::string render_core_bundle(bool freeze_prototype, std::string_view pattern_name) {
  std::string out;
  if (freeze_prototype) {
    out.append(freeze_prototype_js);
    out.push_back('\n');
  }
  out.append(fill(pattern_js, {{"__ZARVO_PATTERN_NAME__", script_literal(pattern_name)}}));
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
