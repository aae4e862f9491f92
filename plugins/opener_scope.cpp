#include "plugins/opener_scope.hpp"

#include <mutex>

namespace zarvo {

namespace {

std::expected<ProgramRule, std::string> read_program_rule(const ScopeItem& item) {
  auto app = item.find("app");
  if (app == item.end() || app->is_null()) return NoProgram{};
  if (app->is_boolean()) {
    if (app->get<bool>()) return AnyProgram{};
    return NeverMatches{};
  }
  if (app->is_string()) return app->get<std::string>();
  return std::unexpected(std::string("invalid opener scope entry: \"app\" must be a boolean or a program name"));
}

bool any_matches(const std::vector<OpenerScopeEntry>& entries, std::string_view url,
                 const std::optional<std::string>& with) {
  for (const auto& entry : entries)
    if (entry.kind == OpenerScopeEntry::Kind::url && entry.pattern.matches(url) &&
        program_rule_accepts(entry.program, with))
      return true;
  return false;
}

}  // namespace

bool program_rule_accepts(const ProgramRule& rule, const std::optional<std::string>& with) {
  if (std::holds_alternative<AnyProgram>(rule)) return true;
  if (std::holds_alternative<NeverMatches>(rule)) return false;
  if (std::holds_alternative<NoProgram>(rule)) return !with;
  return with && *with == std::get<std::string>(rule);
}

std::expected<OpenerScopeEntry, std::string> convert_opener_item(const ScopeItem& item) {
  if (!item.is_object())
    return std::unexpected(std::string("invalid opener scope entry: expected an object with \"url\" or \"path\""));
  OpenerScopeEntry entry;
  auto url = item.find("url");
  auto path = item.find("path");
  if (url != item.end() && url->is_string()) {
    entry.kind = OpenerScopeEntry::Kind::url;
  } else if (path != item.end() && path->is_string()) {
    entry.kind = OpenerScopeEntry::Kind::path;
  } else {
    return std::unexpected(
        std::string("invalid opener scope entry: expected a \"url\" or a \"path\" text"));
  }
  const auto& text = entry.kind == OpenerScopeEntry::Kind::url ? *url : *path;
  auto pattern = GlobPattern::parse(text.get_ref<const std::string&>());
  if (!pattern) return std::unexpected(pattern.error());
  entry.pattern = std::move(*pattern);
  auto program = read_program_rule(item);
  if (!program) return std::unexpected(program.error());
  entry.program = std::move(*program);
  return entry;
}

std::expected<OpenerScope, std::string> read_opener_scope(const PermissionTable& table, std::mutex& table_lock,
                                                          const std::optional<std::vector<CommandGrant>>& grants,
                                                          std::string_view plugin) {
  static const PermissionTable::ItemConverter<OpenerScopeEntry> convert = convert_opener_item;
  OpenerScope scope;
  {
    std::lock_guard lock(table_lock);
    auto command = table.command_scope<OpenerScopeEntry>(grants, convert);
    if (!command) return std::unexpected(command.error());
    scope.allowed = std::move(command->allow);
    scope.denied = std::move(command->deny);
  }
  std::lock_guard lock(table_lock);
  auto wide = table.plugin_scope<OpenerScopeEntry>(plugin, convert);
  if (!wide) return std::unexpected(wide.error());
  scope.allowed.insert(scope.allowed.end(), (*wide)->allow.begin(), (*wide)->allow.end());
  scope.denied.insert(scope.denied.end(), (*wide)->deny.begin(), (*wide)->deny.end());
  return scope;
}

std::expected<void, std::string> check_open_url(const OpenerScope& scope, std::string_view url,
                                                const std::optional<std::string>& with) {
  if (!any_matches(scope.denied, url, with) && any_matches(scope.allowed, url, with)) return {};
  std::string text = "Not allowed to open url ";
  text += url;
  if (with) text += " with " + *with;
  return std::unexpected(std::move(text));
}

}  // namespace zarvo
