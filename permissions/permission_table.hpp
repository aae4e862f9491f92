// Skeleton: the permissions work fills in the catalogues, the resolved grants,
// the pattern matchers and the decision.  The interface below is what the page
// bridge and the plug-ins call; keep it (extend, don't rename).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace zarvo {

// Where a page call comes from: a local page (the framework's own scheme or
// another registered custom scheme) or a remote page with its URL.
struct CallOrigin {
  enum class Kind { local, remote };
  Kind kind = Kind::local;
  std::string page_url;  // remote only

  static CallOrigin local() { return {Kind::local, {}}; }
  static CallOrigin remote(std::string url) { return {Kind::remote, std::move(url)}; }
};

struct CommandGrant {
  // Filled by the permissions work: execution context, label patterns, scope id.
};

using ScopeItem = nlohmann::json;

class PermissionTable {
 public:
  // The permission decision.  nullopt: refused.  Otherwise the grants that
  // matched, in table order; they travel with the call.
  std::optional<std::vector<CommandGrant>> decide_call(std::string_view key,
                                                       std::string_view window_label,
                                                       std::string_view webview_label,
                                                       const CallOrigin& origin) const;

  bool check_local_app_commands() const { return false; }

  // A plug-in's scope items by the plug-in's name (allow list), read once per run.
  std::vector<ScopeItem> plugin_scope_allow(std::string_view plugin) const;
};

}  // namespace zarvo
