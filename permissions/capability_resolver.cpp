/*
 * Resolves capabilities in two steps: the references of each one are followed through catalogues
 * and sets down to single rules, then the rules become command keys with grants, or scope items.
 * Rules are borrowed from the catalogues by pointer, so the catalogues must stay unchanged during
 * the run. Scope ids count on across capabilities, while the records of what was already taken
 * start anew for each, so two capabilities that allow one command both add grants to its key. The
 * first error ends the run and no partial result is returned.
 */
#include "permissions/capability_resolver.hpp"

#include <set>
#include <utility>

namespace zarvo {
namespace {

// Borrows from the catalogue map: the name is a view of the map's key and the rule points at its
// value.
struct RuleRef {
  std::string_view catalogue;
  const PermissionRule* rule;
};

// Splits "core:window:default" into "core:window" and "default".
std::optional<std::pair<std::string_view, std::string_view>> split_reference(std::string_view reference) {
  const std::size_t colon = reference.rfind(':');
  // The last colon divides, because a catalogue name may hold one itself. No colon, or an empty
  // side as in ":default" or "core:", gives no result.
  if (colon == std::string_view::npos || colon == 0 || colon + 1 == reference.size()) return std::nullopt;
  return std::pair{reference.substr(0, colon), reference.substr(colon + 1)};
}

// Walks references depth first and keeps the rules in the order they are first met.
class RuleCollector {
 public:
  explicit RuleCollector(const PermissionCatalogs& catalogues) : catalogues_(catalogues) {}

  // Each permission or set is taken once, which also ends reference cycles.
  std::expected<void, std::string> add(std::string_view catalogue_name, std::string_view identifier) {
    // Marked before the members are followed: if set A names B and B names A, the second visit to
    // A ends here as a success.
    if (!seen_.emplace(catalogue_name, identifier).second) return {};
    const auto catalogue = catalogues_.find(catalogue_name);
    if (catalogue == catalogues_.end()) {
      return std::unexpected("unknown permission `" + std::string(catalogue_name) + ":" + std::string(identifier) + "`");
    }
    const PermissionGroup* group = nullptr;
    // "default" means the catalogue's default set if it has one; otherwise it is looked up like
    // other names, first among the sets and then among the permissions.
    if (identifier == "default" && catalogue->second.default_set) {
      group = &*catalogue->second.default_set;
    } else if (const auto set = catalogue->second.permission_sets.find(identifier);
               set != catalogue->second.permission_sets.end()) {
      group = &set->second;
    }
    if (group) {
      for (const std::string& member : group->members) {
        // A member with a colon may lead to another catalogue, as "core:event:default" leads to
        // "core:event"; a bare name stays in the current one.
        const auto qualified = split_reference(member);
        auto added = qualified ? add(qualified->first, qualified->second) : add(catalogue->first, member);
        if (!added) return added;
      }
      return {};
    }
    const auto rule = catalogue->second.permissions.find(identifier);
    if (rule == catalogue->second.permissions.end()) {
      return std::unexpected("unknown permission `" + std::string(catalogue_name) + ":" + std::string(identifier) + "`");
    }
    // The map's own key is stored rather than the parameter, so the view lives as long as the
    // catalogue.
    rules_.push_back({catalogue->first, &rule->second});
    return {};
  }

  const std::vector<RuleRef>& rules() const { return rules_; }

 private:
  const PermissionCatalogs& catalogues_;
  std::set<std::pair<std::string, std::string>, std::less<>> seen_;
  std::vector<RuleRef> rules_;
};

std::expected<std::vector<GlobPattern>, std::string> parse_globs(const std::vector<std::string>& texts) {
  std::vector<GlobPattern> patterns;
  patterns.reserve(texts.size());
  for (const std::string& text : texts) {
    auto pattern = GlobPattern::parse(text);
    if (!pattern) return std::unexpected(pattern.error());
    patterns.push_back(std::move(*pattern));
  }
  return patterns;
}

// The grants of one capability for one key: local first, then one for each
// remote URL, every pattern parsed anew.
std::expected<std::vector<CommandGrant>, std::string> make_grants(const Capability& capability,
                                                                  std::optional<std::uint64_t> scope_id) {
  // With neither local nor a remote URL this stays empty, and the result is an empty list of
  // grants, not an error.
  std::vector<ExecutionContext> contexts;
  if (capability.local) contexts.push_back(ExecutionContext::local());
  for (const std::string& url : capability.remote_urls) {
    auto remote = ExecutionContext::remote(url);
    if (!remote) return std::unexpected(remote.error());
    contexts.push_back(std::move(*remote));
  }
  std::vector<CommandGrant> grants;
  for (ExecutionContext& context : contexts) {
    // Each grant owns its patterns and they are moved into it, so they are parsed inside the loop:
    // local plus two URLs gives three grants and three parses of each label pattern.
    auto windows = parse_globs(capability.window_patterns);
    if (!windows) return std::unexpected(windows.error());
    auto webviews = parse_globs(capability.webview_patterns);
    if (!webviews) return std::unexpected(webviews.error());
    grants.push_back({std::move(context), std::move(*windows), std::move(*webviews), scope_id});
  }
  return grants;
}

// Appends rather than replaces, so several permissions add up in one scope; an absent list adds
// nothing.
void append_items(std::vector<ScopeItem>& to, const std::optional<std::vector<ScopeItem>>& items) {
  if (items) to.insert(to.end(), items->begin(), items->end());
}

}  // namespace

// "core:event" gives "event", a name without the prefix comes back unchanged, and "core" alone
// gives none.
std::optional<std::string> plugin_name_of(std::string_view catalogue) {
  if (catalogue == "core") return std::nullopt;
  if (catalogue.starts_with("core:")) catalogue.remove_prefix(5);
  return std::string(catalogue);
}

std::expected<ResolvedPermissions, std::string> resolve_capabilities(const PermissionCatalogs& catalogues,
                                                                     std::span<const Capability> capabilities) {
  ResolvedPermissions resolved;
  // Declared outside the loop so that an id is not used twice in one table; the first scoped rule
  // gets 1, the next 2.
  std::uint64_t next_scope_id = 1;
  for (const Capability& capability : capabilities) {
    RuleCollector collector(catalogues);
    for (const std::string& reference : capability.permissions) {
      const auto parts = split_reference(reference);
      if (!parts) return std::unexpected("unknown permission `" + reference + "`");
      if (auto added = collector.add(parts->first, parts->second); !added) return std::unexpected(added.error());
    }

    // A key gets this capability's grants once for each distinct command scope.
    using Granted = std::set<std::pair<std::string, std::optional<std::uint64_t>>>;
    // Two unscoped rules for one command share an entry, so its grants are added once. Scoped
    // rules have ids of their own and each add theirs. Allowed and denied keys are tracked apart,
    // so one command can end up in both lists.
    Granted allowed_keys;
    Granted denied_keys;
    auto grant_commands = [&](CommandGrants& into, Granted& granted, const std::string& plugin,
                              const std::vector<std::string>& commands,
                              std::optional<std::uint64_t> scope_id) -> std::expected<void, std::string> {
      for (const std::string& command : commands) {
        // Plug-in "event" and command "listen" give "plugin:event|listen".
        std::string key = "plugin:" + plugin + "|" + command;
        if (!granted.emplace(key, scope_id).second) continue;
        auto grants = make_grants(capability, scope_id);
        if (!grants) return std::unexpected(grants.error());
        // The key can be moved here because the set above took a copy. The entry is made even when
        // there are no grants to insert.
        auto& list = into[std::move(key)];
        list.insert(list.end(), std::make_move_iterator(grants->begin()), std::make_move_iterator(grants->end()));
      }
      return {};
    };

    for (const RuleRef& ref : collector.rules()) {
      const PermissionRule& rule = *ref.rule;
      const bool has_commands = !rule.commands_allowed.empty() || !rule.commands_denied.empty();
      const bool has_scope = rule.scope_allow || rule.scope_deny;
      // Comes before the name lookup, so a rule with no content in the "core" catalogue is skipped
      // instead of reported.
      if (!has_commands && !has_scope) continue;
      const auto plugin = plugin_name_of(ref.catalogue);
      if (!plugin) {
        return std::unexpected("catalogue `" + std::string(ref.catalogue) + "` serves no commands and has no scope");
      }
      if (!has_commands) {
        // A scope-only permission widens the plug-in's own scope.
        ScopeRules& scope = resolved.plugin_scopes[*plugin];
        append_items(scope.allow, rule.scope_allow);
        append_items(scope.deny, rule.scope_deny);
        continue;
      }
      std::optional<std::uint64_t> scope_id;
      if (has_scope) {
        // One id serves the whole rule: its allowed and its denied commands all refer to the same
        // scope entry.
        scope_id = next_scope_id++;
        ScopeRules& scope = resolved.command_scopes[*scope_id];
        append_items(scope.allow, rule.scope_allow);
        append_items(scope.deny, rule.scope_deny);
      }
      if (auto done = grant_commands(resolved.allowed_commands, allowed_keys, *plugin, rule.commands_allowed, scope_id); !done) {
        return std::unexpected(done.error());
      }
      if (auto done = grant_commands(resolved.denied_commands, denied_keys, *plugin, rule.commands_denied, scope_id); !done) {
        return std::unexpected(done.error());
      }
    }
  }
  return resolved;
}

}  // namespace zarvo
