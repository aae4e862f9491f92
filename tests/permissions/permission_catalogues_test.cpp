// The catalogue data: names, counts, the allow/deny pair of every command and
// the default sets, checked against figures written out here.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "context/permission_capability.hpp"
#include "context/permission_catalogues.hpp"

namespace {

// One row of expected sizes. Permissions are twice the commands, an allow and a deny for each,
// except in "opener", where a scope-only rule makes 2 × 3 + 1 = 7. Adding a command means raising
// its row and the totals checked below.
struct Counts {
  std::string_view name;
  std::size_t commands;
  std::size_t permissions;
  std::size_t default_members;
};

// Catalogue names in map order with their command, permission and
// default-set sizes.
constexpr std::array<Counts, 15> expected_counts{{
    {"clipboard-manager", 6, 12, 0},
    {"core", 0, 0, 9},
    {"core:app", 15, 30, 8},
    {"core:event", 4, 8, 4},
    {"core:image", 5, 10, 5},
    {"core:menu", 22, 44, 22},
    {"core:path", 8, 16, 8},
    {"core:resources", 1, 2, 1},
    {"core:tray", 12, 24, 12},
    {"core:webview", 18, 36, 4},
    {"core:window", 78, 156, 28},
    {"notification", 16, 32, 16},
    {"opener", 3, 7, 3},
    {"process", 2, 4, 2},
    {"updater", 4, 8, 4},
}};

// Built on first use and then shared by the tests. Returning the same object each time also
// matters for correctness: iterators from separate calls, such as a find and an end, may be
// compared with each other.
const zarvo::PermissionCatalogs& catalogs() {
  static const zarvo::PermissionCatalogs built = ferrowind::build_permission_catalogues();
  return built;
}

// Commands are spelled with underscores and permission identifiers with dashes, so
// "set_badge_count" is looked up as "allow-set-badge-count".
std::string dashed(std::string_view command) {
  std::string out(command);
  std::ranges::replace(out, '_', '-');
  return out;
}

TEST(PermissionCatalogues, NamesAndCountsAreTheFifteenCatalogues) {
  // Has to stop the test on a mismatch, because the loop advances the map iterator once per
  // expected row and would otherwise run past the end.
  ASSERT_EQ(catalogs().size(), expected_counts.size());
  auto catalog = catalogs().begin();
  const auto data = ferrowind::catalogue_data();
  std::size_t commands = 0;
  std::size_t permissions = 0;
  for (std::size_t i = 0; i < expected_counts.size(); ++i, ++catalog) {
    const Counts& expected = expected_counts[i];
    // The map, the raw data and the expected table are walked side by side, so all three must list
    // the catalogues in the same order. A new catalogue therefore goes in at its sorted place, not
    // at the end.
    EXPECT_EQ(catalog->first, expected.name);
    EXPECT_EQ(data[i].name, expected.name);
    EXPECT_EQ(data[i].commands.size(), expected.commands) << expected.name;
    EXPECT_EQ(catalog->second.permissions.size(), expected.permissions) << expected.name;
    // An assertion rather than an expectation, since the lines after it dereference the optional
    // set. Even "clipboard-manager" has one: it is present but has no members.
    ASSERT_TRUE(catalog->second.default_set) << expected.name;
    EXPECT_EQ(catalog->second.default_set->members.size(), expected.default_members) << expected.name;
    EXPECT_EQ(catalog->second.default_set->identifier, "default");
    EXPECT_EQ(catalog->second.default_set->description, "");
    EXPECT_TRUE(catalog->second.permission_sets.empty()) << expected.name;
    EXPECT_FALSE(catalog->second.scope_schema) << expected.name;
    commands += data[i].commands.size();
    permissions += catalog->second.permissions.size();
  }
  // The totals follow from the rows: 194 commands give 388 paired permissions, and the scope-only
  // rule of "opener" makes 389.
  EXPECT_EQ(commands, 194u);
  EXPECT_EQ(permissions, 389u);
}

TEST(PermissionCatalogues, CommandsAreInByteOrderWithoutRepeats) {
  for (const auto& data : ferrowind::catalogue_data()) {
    EXPECT_TRUE(std::ranges::is_sorted(data.commands)) << data.name;
    // Looking at neighbours is enough to find any repeat, because in a sorted list equal names
    // stand next to each other.
    EXPECT_EQ(std::ranges::adjacent_find(data.commands), data.commands.end()) << data.name;
  }
}

TEST(PermissionCatalogues, EveryCommandHasItsAllowAndDenyPair) {
  for (const auto& data : ferrowind::catalogue_data()) {
    const auto& permissions = catalogs().find(data.name)->second.permissions;
    for (std::string_view command : data.commands) {
      const auto allow = permissions.find("allow-" + dashed(command));
      const auto deny = permissions.find("deny-" + dashed(command));
      ASSERT_NE(allow, permissions.end()) << data.name << " " << command;
      ASSERT_NE(deny, permissions.end()) << data.name << " " << command;
      // The map key and the rule's own identifier are stored separately, so their agreement has to
      // be checked.
      EXPECT_EQ(allow->second.identifier, allow->first);
      // Comparing with a one-element vector shows both that the command keeps its underscores and
      // that the rule covers nothing else.
      EXPECT_EQ(allow->second.commands_allowed, std::vector<std::string>{std::string(command)});
      EXPECT_TRUE(allow->second.commands_denied.empty());
      EXPECT_EQ(deny->second.commands_denied, std::vector<std::string>{std::string(command)});
      EXPECT_TRUE(deny->second.commands_allowed.empty());
      for (const auto* rule : {&allow->second, &deny->second}) {
        // All five are optionals that must be unset. For the scopes this is stricter than being
        // empty: a present but empty list would fail here.
        EXPECT_FALSE(rule->description || rule->platforms || rule->version || rule->scope_allow || rule->scope_deny)
            << rule->identifier;
      }
    }
  }
}

TEST(PermissionCatalogues, PairNamesOfLongAndPrefixedCommands) {
  const auto& menu = catalogs().find("core:menu")->second.permissions;
  EXPECT_TRUE(menu.contains("allow-set-as-windows-menu-for-nsapp"));
  EXPECT_TRUE(menu.contains("deny-set-as-windows-menu-for-nsapp"));
  const auto& app = catalogs().find("core:app")->second.permissions;
  EXPECT_TRUE(app.contains("allow-zarvo-version"));
  EXPECT_TRUE(app.contains("deny-zarvo-version"));
  const auto& window = catalogs().find("core:window")->second.permissions;
  EXPECT_TRUE(window.contains("allow-set-badge-count"));
  // The underscore spelling belongs to the command alone and must not slip in as a second
  // permission key.
  EXPECT_FALSE(window.contains("allow-set_badge_count"));
}

// The same command name may be served by several catalogues, and each needs its own pair, since
// permissions are looked up per catalogue.
TEST(PermissionCatalogues, SharedCommandNamesHaveAPairInEachCatalogue) {
  struct Shared {
    std::string_view command;
    std::vector<std::string_view> catalogues;
  };
  const std::vector<Shared> shared{
      {"new", {"core:image", "core:menu", "core:tray"}},
      {"set_icon", {"core:menu", "core:tray", "core:window"}},
      {"close", {"core:resources", "core:window"}},
      {"is_enabled", {"core:menu", "core:window"}},
      {"set_enabled", {"core:menu", "core:window"}},
      {"set_title", {"core:tray", "core:window"}},
      {"show", {"core:window", "notification"}},
      {"register_listener", {"core:app", "notification"}},
  };
  for (const auto& [command, names] : shared) {
    // Collected in the order of the catalogue data and compared as a whole, so the names in the
    // table above must follow that order. The comparison also fails when a further catalogue
    // starts to serve the command, and then that row needs extending.
    std::vector<std::string_view> found;
    for (const auto& data : ferrowind::catalogue_data()) {
      if (std::ranges::find(data.commands, command) != data.commands.end()) found.push_back(data.name);
    }
    EXPECT_EQ(found, names) << command;
    for (std::string_view name : names) {
      const auto& permissions = catalogs().find(name)->second.permissions;
      EXPECT_TRUE(permissions.contains("allow-" + dashed(command))) << name;
      EXPECT_TRUE(permissions.contains("deny-" + dashed(command))) << name;
    }
  }
}

// The one rule outside the allow/deny pairs: it names no command and only contributes URL entries.
// The default set lists it next to "allow-open-url", so the command and the addresses come
// together.
TEST(PermissionCatalogues, OpenerDefaultUrlsIsScopeOnly) {
  const auto& opener = catalogs().find("opener")->second;
  const auto rule = opener.permissions.find("allow-default-urls");
  ASSERT_NE(rule, opener.permissions.end());
  EXPECT_TRUE(rule->second.commands_allowed.empty());
  EXPECT_TRUE(rule->second.commands_denied.empty());
  ASSERT_TRUE(rule->second.scope_allow);
  const std::vector<zarvo::ScopeItem> urls{{{"url", "mailto:*"}}, {{"url", "tel:*"}},
                                           {{"url", "http://*"}}, {{"url", "https://*"}}};
  // A vector comparison, so the order of the four entries counts as well as their text.
  EXPECT_EQ(*rule->second.scope_allow, urls);
  EXPECT_FALSE(rule->second.scope_deny);
  EXPECT_EQ(opener.default_set->members,
            (std::vector<std::string>{"allow-open-url", "allow-reveal-item-in-dir", "allow-default-urls"}));
}

TEST(PermissionCatalogues, DefaultSetsKeepTheirStoredOrder) {
  // Returns a copy of the members, so the results can be kept and indexed independently of the
  // catalogue.
  const auto members = [](std::string_view name) { return catalogs().find(name)->second.default_set->members; };
  EXPECT_EQ(members("core"),
            (std::vector<std::string>{"core:path:default", "core:event:default", "core:window:default",
                                      "core:webview:default", "core:app:default", "core:image:default",
                                      "core:resources:default", "core:menu:default", "core:tray:default"}));
  EXPECT_EQ(members("process"), (std::vector<std::string>{"allow-exit", "allow-restart"}));
  EXPECT_TRUE(members("clipboard-manager").empty());
  EXPECT_EQ(members("core:webview"),
            (std::vector<std::string>{"allow-get-all-webviews", "allow-webview-position", "allow-webview-size",
                                      "allow-internal-toggle-devtools"}));
  // With 28 members, only the size and both ends are pinned; a swap in the middle would not be
  // noticed here.
  const auto window = members("core:window");
  ASSERT_EQ(window.size(), 28u);
  EXPECT_EQ(window.front(), "allow-get-all-windows");
  EXPECT_EQ(window.back(), "allow-internal-toggle-maximize");
  EXPECT_EQ(members("updater"),
            (std::vector<std::string>{"allow-check", "allow-download", "allow-install", "allow-download-and-install"}));
}

// Every member of a default set names a permission of its own catalogue, or
// (in "core") another catalogue's default set.
TEST(PermissionCatalogues, DefaultSetMembersAllResolve) {
  for (const auto& [name, catalog] : catalogs()) {
    for (const std::string& member : catalog.default_set->members) {
      if (name == "core") {
        // Must hold before the suffix is cut off: ":default" is 8 characters, so
        // "core:path:default" becomes "core:path", and a shorter text would make the length wrap
        // around.
        ASSERT_TRUE(member.ends_with(":default")) << member;
        EXPECT_TRUE(catalogs().contains(member.substr(0, member.size() - 8))) << member;
      } else {
        // Outside "core", members carry no prefix and must be found in the same catalogue.
        EXPECT_TRUE(catalog.permissions.contains(member)) << name << " " << member;
      }
    }
  }
}

TEST(PermissionCatalogues, CapabilityGrantsNothingOfTheUpdater) {
  const auto granted = ferrowind::origin_capability_permissions();
  EXPECT_EQ(granted.size(), 9u);
  // Tests the start of each reference, so both the plug-in's default set and its single
  // permissions are ruled out.
  for (std::string_view reference : granted) EXPECT_FALSE(reference.starts_with("updater")) << reference;
  const auto capability = ferrowind::origin_capability("https://ferrowind.example");
  EXPECT_EQ(capability.window_patterns, std::vector<std::string>{"main"});
  EXPECT_TRUE(capability.webview_patterns.empty());
  EXPECT_TRUE(capability.local);
  // The origin is given without a trailing slash and yields two patterns, the bare origin and
  // everything below it. The capability also applies to local pages, and only to the window
  // "main", as no web-view pattern widens it.
  EXPECT_EQ(capability.remote_urls,
            (std::vector<std::string>{"https://ferrowind.example", "https://ferrowind.example/*"}));
}

}  // namespace
