// The access-control data of an application and the permission decision that
// every page call goes through.  Built once, then only read; the two scope
// caches fill on first use under the table's own lock.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

#include "permissions/command_grant.hpp"
#include "permissions/permission_catalog.hpp"
#include "permissions/scope_rules.hpp"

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

// CommandKey to its grants, in byte order of the keys.
using CommandGrants = std::map<std::string, std::vector<CommandGrant>, std::less<>>;

// What the grants of an application resolve to.
struct ResolvedPermissions {
  CommandGrants allowed_commands;
  CommandGrants denied_commands;
  std::map<std::uint64_t, ScopeRules> command_scopes;
  std::map<std::string, ScopeRules, std::less<>> plugin_scopes;
  bool check_local_app_commands = false;
};

class PermissionTable {
 public:
  // Converts one scope item into a plug-in's own item; error: the reason.
  // It runs under the table's cache lock, so it must not read the table.
  template <class Item>
  using ItemConverter = std::function<std::expected<Item, std::string>(const ScopeItem&)>;

  // An empty table: every call is refused.
  PermissionTable() = default;
  PermissionTable(PermissionCatalogs catalogues, ResolvedPermissions resolved);
  PermissionTable(const PermissionTable&) = delete;
  PermissionTable& operator=(const PermissionTable&) = delete;

  // The permission decision.  nullopt: refused.  Otherwise copies of the
  // grants that admit the call, in table order; they travel with the call.
  std::optional<std::vector<CommandGrant>> decide_call(std::string_view key, std::string_view window_label,
                                                       std::string_view webview_label,
                                                       const CallOrigin& origin) const;

  // Whether a refusal also stands for the application's own commands (keys
  // without "plugin:") called from local pages.
  bool check_local_app_commands() const { return check_local_app_commands_; }

  // The raw allow items of a plug-in's plug-in-wide scope (none without an entry).
  std::vector<ScopeItem> plugin_scope_allow(std::string_view plugin) const;

  // A plug-in's plug-in-wide scope converted into its own items, once per run
  // for each item type; a plug-in without an entry sees two empty lists.
  // Error: the text of the first item that does not convert.
  template <class Item>
  std::expected<std::shared_ptr<const ConvertedScope<Item>>, std::string> plugin_scope(
      std::string_view plugin, const ItemConverter<Item>& convert) const {
    auto erased = cached_plugin_scope(typeid(Item), plugin, erase(convert));
    if (!erased) return std::unexpected(erased.error());
    return std::static_pointer_cast<const ConvertedScope<Item>>(*erased);
  }

  // The command scope of a call from the scope ids of the grants it travels
  // with: the allow items of every id in order, and the deny items likewise.
  template <class Item>
  std::expected<ConvertedScope<Item>, std::string> command_scope(const std::optional<std::vector<CommandGrant>>& grants,
                                                                 const ItemConverter<Item>& convert) const {
    ConvertedScope<Item> scope;
    if (!grants) return scope;
    for (const CommandGrant& grant : *grants) {
      if (!grant.scope_id) continue;
      auto erased = cached_command_scope(typeid(Item), *grant.scope_id, erase(convert));
      if (!erased) return std::unexpected(erased.error());
      const auto& part = *std::static_pointer_cast<const ConvertedScope<Item>>(*erased);
      scope.allow.insert(scope.allow.end(), part.allow.begin(), part.allow.end());
      scope.deny.insert(scope.deny.end(), part.deny.begin(), part.deny.end());
    }
    return scope;
  }

  const PermissionCatalogs& catalogues() const { return catalogues_; }
  const CommandGrants& allowed_commands() const { return allowed_commands_; }
  const CommandGrants& denied_commands() const { return denied_commands_; }
  const std::map<std::uint64_t, ScopeRules>& command_scopes() const { return command_scopes_; }
  const std::map<std::string, ScopeRules, std::less<>>& plugin_scopes() const { return plugin_scopes_; }

 private:
  using Erased = std::shared_ptr<const void>;
  using ErasedConverter = std::function<std::expected<Erased, std::string>(const ScopeRules&)>;

  template <class Item>
  static ErasedConverter erase(const ItemConverter<Item>& convert) {
    return [&convert](const ScopeRules& rules) -> std::expected<Erased, std::string> {
      auto scope = std::make_shared<ConvertedScope<Item>>();
      for (const ScopeItem& item : rules.allow) {
        auto converted = convert(item);
        if (!converted) return std::unexpected(converted.error());
        scope->allow.push_back(std::move(*converted));
      }
      for (const ScopeItem& item : rules.deny) {
        auto converted = convert(item);
        if (!converted) return std::unexpected(converted.error());
        scope->deny.push_back(std::move(*converted));
      }
      return Erased(std::move(scope));
    };
  }

  std::expected<Erased, std::string> cached_plugin_scope(std::type_index type, std::string_view plugin,
                                                         const ErasedConverter& convert) const;
  std::expected<Erased, std::string> cached_command_scope(std::type_index type, std::uint64_t scope_id,
                                                          const ErasedConverter& convert) const;

  PermissionCatalogs catalogues_;
  CommandGrants allowed_commands_;
  CommandGrants denied_commands_;
  std::map<std::uint64_t, ScopeRules> command_scopes_;
  std::map<std::string, ScopeRules, std::less<>> plugin_scopes_;
  bool check_local_app_commands_ = false;

  // Converted scopes, by item type: one slot per command scope id, and one
  // store for plug-in-wide scopes.
  mutable std::mutex cache_mutex_;
  mutable std::map<std::uint64_t, std::map<std::type_index, Erased>> command_scope_cache_;
  mutable std::map<std::pair<std::type_index, std::string>, Erased> plugin_scope_cache_;
};

}  // namespace zarvo
