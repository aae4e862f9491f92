/*
 * Decides whether a page call may run and supplies the scopes that go with it. decide_call looks a
 * key up in the denied grants, then in the allowed ones, testing contexts through one matcher made
 * for that call. The grants it returns may carry scope ids, which the scope lookups turn into
 * converted items and cache by item type. The grant and scope maps stay fixed after construction,
 * so only the two caches need the mutex.
 */
#include "permissions/permission_table.hpp"


#include "permissions/page_url.hpp"

namespace zarvo {
namespace {

// An empty pattern list matches no label, so an allowed grant with neither window nor webview
// patterns admits nothing.
bool any_matches(const std::vector<GlobPattern>& patterns, std::string_view label) {
  for (const GlobPattern& pattern : patterns) {
    if (pattern.matches(label)) return true;
  }
  return false;
}

// Tests execution contexts against one caller; a remote caller's URL is read
// at most once per decision, and only when a remote context is examined.
class ContextMatcher {
 public:
  explicit ContextMatcher(const CallOrigin& origin) : origin_(origin) {}

  bool matches(const ExecutionContext& context) {
    if (context.kind == ExecutionContext::Kind::local) return origin_.kind == CallOrigin::Kind::local;
    if (origin_.kind != CallOrigin::Kind::remote || !context.pattern) return false;
    if (!page_read_) {
      // The flag is set before parsing, so a URL that fails to parse is not parsed again for the
      // next grant.
      page_read_ = true;
      if (auto page = PageUrl::parse(origin_.page_url)) page_ = std::move(*page);
    }
    return page_ && context.pattern->matches(*page_);
  }

 private:
  const CallOrigin& origin_;
  bool page_read_ = false;
  std::optional<PageUrl> page_;  // empty when the URL does not parse: no remote context matches
};

}  // namespace

PermissionTable::PermissionTable(PermissionCatalogs catalogues, ResolvedPermissions resolved)
    : catalogues_(std::move(catalogues)),
      allowed_commands_(std::move(resolved.allowed_commands)),
      denied_commands_(std::move(resolved.denied_commands)),
      command_scopes_(std::move(resolved.command_scopes)),
      plugin_scopes_(std::move(resolved.plugin_scopes)),
      check_local_app_commands_(resolved.check_local_app_commands) {
  // Each scope id gets its empty slot here, so the const lookup only fills slots and can treat a
  // missing one as an unknown id.
  for (const auto& [id, rules] : command_scopes_) command_scope_cache_.try_emplace(id);
}

std::optional<std::vector<CommandGrant>> PermissionTable::decide_call(std::string_view key,
                                                                      std::string_view window_label,
                                                                      std::string_view webview_label,
                                                                      const CallOrigin& origin) const {
  ContextMatcher context(origin);

  // A denial stands wherever one of its contexts matches the caller, whatever
  // the labels.
  if (const auto denied = denied_commands_.find(key); denied != denied_commands_.end()) {
    for (const CommandGrant& grant : denied->second) {
      if (context.matches(grant.context)) return std::nullopt;
    }
  }

  const auto allowed = allowed_commands_.find(key);
  if (allowed == allowed_commands_.end()) return std::nullopt;
  std::vector<CommandGrant> kept;
  kept.reserve(allowed->second.size());
  for (const CommandGrant& grant : allowed->second) {
    if (!context.matches(grant.context)) continue;
    // One matching label is enough: a grant whose window patterns match the calling window admits
    // the call even if its webview patterns do not.
    if (any_matches(grant.webview_patterns, webview_label) || any_matches(grant.window_patterns, window_label)) {
      kept.push_back(grant);
    }
  }
  // A known key whose grants all fail is refused like an unknown key, so a returned list holds at
  // least one grant.
  if (kept.empty()) return std::nullopt;
  return kept;
}

std::vector<ScopeItem> PermissionTable::plugin_scope_allow(std::string_view plugin) const {
  const auto entry = plugin_scopes_.find(plugin);
  return entry == plugin_scopes_.end() ? std::vector<ScopeItem>{} : entry->second.allow;
}

std::expected<PermissionTable::Erased, std::string> PermissionTable::cached_plugin_scope(
    std::type_index type, std::string_view plugin, const ErasedConverter& convert) const {
  // The lock is held through the conversion, so two threads asking for the same scope cannot both
  // convert it.
  std::lock_guard lock(cache_mutex_);
  auto slot = plugin_scope_cache_.find({type, std::string(plugin)});
  if (slot != plugin_scope_cache_.end()) return slot->second;
  static const ScopeRules no_rules;
  const auto entry = plugin_scopes_.find(plugin);
  auto converted = convert(entry == plugin_scopes_.end() ? no_rules : entry->second);
  // A failure is not stored; the next request converts again.
  if (!converted) return std::unexpected(converted.error());
  plugin_scope_cache_.emplace(std::pair{type, std::string(plugin)}, *converted);
  return *converted;
}

std::expected<PermissionTable::Erased, std::string> PermissionTable::cached_command_scope(
    std::type_index type, std::uint64_t scope_id, const ErasedConverter& convert) const {
  std::lock_guard lock(cache_mutex_);
  const auto rules = command_scopes_.find(scope_id);
  const auto slot = command_scope_cache_.find(scope_id);
  if (rules == command_scopes_.end() || slot == command_scope_cache_.end()) {
    return std::unexpected("command scope " + std::to_string(scope_id) + " not found");
  }
  // The item type is part of the lookup because the stored pointer is untyped; command_scope casts
  // it back to that same type.
  if (auto cached = slot->second.find(type); cached != slot->second.end()) return cached->second;
  auto converted = convert(rules->second);
  if (!converted) return std::unexpected(converted.error());
  slot->second.emplace(type, *converted);
  return *converted;
}

}  // namespace zarvo
