// What the opener may open: its scope entries, converted from the permission
// table's scope items, and the check of one "open_url" call against them.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "permissions/glob_pattern.hpp"
#include "permissions/permission_table.hpp"

namespace zarvo {

// Which programs an entry admits: absent (only calls that name none), true
// (any or none), false (never), or exactly one program name.
struct AnyProgram {
  bool operator==(const AnyProgram&) const = default;
};
struct NoProgram {
  bool operator==(const NoProgram&) const = default;
};
struct NeverMatches {
  bool operator==(const NeverMatches&) const = default;
};
using ProgramRule = std::variant<NoProgram, AnyProgram, NeverMatches, std::string>;

bool program_rule_accepts(const ProgramRule& rule, const std::optional<std::string>& with);

struct OpenerScopeEntry {
  enum class Kind { url, path };
  Kind kind = Kind::url;
  GlobPattern pattern;
  ProgramRule program;
};

// One scope item ({"url": ...} or {"path": ...}, each with an optional
// "app"); the error is the reason it does not convert.
std::expected<OpenerScopeEntry, std::string> convert_opener_item(const ScopeItem& item);

// Command allows then plug-in-wide allows; the same for denies.
struct OpenerScope {
  std::vector<OpenerScopeEntry> allowed;
  std::vector<OpenerScopeEntry> denied;
};

// The scope a call of the plug-in `plugin` sees with the grants it travels
// with.  Takes the table's lock for each read.
std::expected<OpenerScope, std::string> read_opener_scope(const PermissionTable& table, std::mutex& table_lock,
                                                          const std::optional<std::vector<CommandGrant>>& grants,
                                                          std::string_view plugin);

// "Not allowed to open url {}{}" unless an allowed entry and no denied one
// matches the whole url exactly as sent.
std::expected<void, std::string> check_open_url(const OpenerScope& scope, std::string_view url,
                                                const std::optional<std::string>& with);

}  // namespace zarvo
