// The shell's own permission table, built for a fixed origin: the 116 keys,
// their grants, and the decision for every kind of caller.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "context/permission_catalogues.hpp"
#include "context/permission_grants.hpp"
#include "permissions/capability_resolver.hpp"

namespace {

// The origin handed to the builder. The remote grants and the page lists below spell it out again
// as literals, so changing it here means changing them as well.
constexpr std::string_view origin = "https://ferrowind.example";

// The allowed keys in table order, written out so that a slip in the
// catalogues or the capability shows here.
constexpr std::array<std::string_view, 116> expected_keys{
    "plugin:app|bundle_type",
    "plugin:app|identifier",
    "plugin:app|name",
    "plugin:app|register_listener",
    "plugin:app|remove_listener",
    "plugin:app|supports_multiple_windows",
    "plugin:app|version",
    "plugin:app|zarvo_version",
    "plugin:clipboard-manager|write_text",
    "plugin:event|emit",
    "plugin:event|emit_to",
    "plugin:event|listen",
    "plugin:event|unlisten",
    "plugin:image|from_bytes",
    "plugin:image|from_path",
    "plugin:image|new",
    "plugin:image|rgba",
    "plugin:image|size",
    "plugin:menu|append",
    "plugin:menu|create_default",
    "plugin:menu|get",
    "plugin:menu|insert",
    "plugin:menu|is_checked",
    "plugin:menu|is_enabled",
    "plugin:menu|items",
    "plugin:menu|new",
    "plugin:menu|popup",
    "plugin:menu|prepend",
    "plugin:menu|remove",
    "plugin:menu|remove_at",
    "plugin:menu|set_accelerator",
    "plugin:menu|set_as_app_menu",
    "plugin:menu|set_as_help_menu_for_nsapp",
    "plugin:menu|set_as_window_menu",
    "plugin:menu|set_as_windows_menu_for_nsapp",
    "plugin:menu|set_checked",
    "plugin:menu|set_enabled",
    "plugin:menu|set_icon",
    "plugin:menu|set_text",
    "plugin:menu|text",
    "plugin:notification|batch",
    "plugin:notification|cancel",
    "plugin:notification|check_permissions",
    "plugin:notification|create_channel",
    "plugin:notification|delete_channel",
    "plugin:notification|get_active",
    "plugin:notification|get_pending",
    "plugin:notification|is_permission_granted",
    "plugin:notification|list_channels",
    "plugin:notification|notify",
    "plugin:notification|permission_state",
    "plugin:notification|register_action_types",
    "plugin:notification|register_listener",
    "plugin:notification|remove_active",
    "plugin:notification|request_permission",
    "plugin:notification|show",
    "plugin:opener|open_url",
    "plugin:opener|reveal_item_in_dir",
    "plugin:path|basename",
    "plugin:path|dirname",
    "plugin:path|extname",
    "plugin:path|is_absolute",
    "plugin:path|join",
    "plugin:path|normalize",
    "plugin:path|resolve",
    "plugin:path|resolve_directory",
    "plugin:process|restart",
    "plugin:resources|close",
    "plugin:tray|get_by_id",
    "plugin:tray|new",
    "plugin:tray|remove_by_id",
    "plugin:tray|set_icon",
    "plugin:tray|set_icon_as_template",
    "plugin:tray|set_icon_with_as_template",
    "plugin:tray|set_menu",
    "plugin:tray|set_show_menu_on_left_click",
    "plugin:tray|set_temp_dir_path",
    "plugin:tray|set_title",
    "plugin:tray|set_tooltip",
    "plugin:tray|set_visible",
    "plugin:webview|get_all_webviews",
    "plugin:webview|internal_toggle_devtools",
    "plugin:webview|webview_position",
    "plugin:webview|webview_size",
    "plugin:window|activity_name",
    "plugin:window|available_monitors",
    "plugin:window|current_monitor",
    "plugin:window|cursor_position",
    "plugin:window|get_all_windows",
    "plugin:window|inner_position",
    "plugin:window|inner_size",
    "plugin:window|internal_toggle_maximize",
    "plugin:window|is_always_on_top",
    "plugin:window|is_closable",
    "plugin:window|is_decorated",
    "plugin:window|is_enabled",
    "plugin:window|is_focused",
    "plugin:window|is_fullscreen",
    "plugin:window|is_maximizable",
    "plugin:window|is_maximized",
    "plugin:window|is_minimizable",
    "plugin:window|is_minimized",
    "plugin:window|is_resizable",
    "plugin:window|is_visible",
    "plugin:window|monitor_from_point",
    "plugin:window|outer_position",
    "plugin:window|outer_size",
    "plugin:window|primary_monitor",
    "plugin:window|scale_factor",
    "plugin:window|scene_identifier",
    "plugin:window|set_badge_count",
    "plugin:window|set_focus",
    "plugin:window|show",
    "plugin:window|theme",
    "plugin:window|title",
    "plugin:window|unminimize",
};

// Builds the table on first use and shares it among the tests, which only read it. A failed build
// is kept too, so each later call throws the same error again and each test that needs the table
// fails with the builder's message. The returned reference stays valid until the program ends.
const zarvo::PermissionTable& table() {
  static const auto built = ferrowind::build_permission_table(origin);
  if (!built) throw std::runtime_error(built.error());
  return **built;
}

// Keeps the order in which the container is walked, because the test of the keys compares order as
// well as content.
std::vector<std::string> keys_of(const zarvo::CommandGrants& grants) {
  std::vector<std::string> keys;
  for (const auto& [key, list] : grants) keys.push_back(key);
  return keys;
}

// What identifies a grant in these tests: its context and patterns.
std::string describe(const zarvo::CommandGrant& grant) {
  // Yields text such as "local window=main". Web view patterns and a scope id are added only when
  // a grant has them, so an unexpected one makes the text differ from the expected lists and fails
  // the comparison.
  std::string out = grant.context.kind == zarvo::ExecutionContext::Kind::local
                        ? std::string("local")
                        : "remote " + grant.context.pattern_text();
  for (const auto& pattern : grant.window_patterns) out += " window=" + pattern.text();
  for (const auto& pattern : grant.webview_patterns) out += " webview=" + pattern.text();
  if (grant.scope_id) out += " scope=" + std::to_string(*grant.scope_id);
  return out;
}

// A refused call and an empty list of grants both give an empty result. The tests compare with
// lists that are not empty, so either one fails them.
std::vector<std::string> describe(const std::optional<std::vector<zarvo::CommandGrant>>& grants) {
  std::vector<std::string> out;
  if (grants) std::ranges::transform(*grants, std::back_inserter(out), [](const auto& g) { return describe(g); });
  return out;
}

const std::vector<std::string> local_grant{"local window=main"};
const std::vector<std::string> remote_grants{"remote https://ferrowind.example window=main",
                                             "remote https://ferrowind.example/* window=main"};

// Compares whole lists, so a missing key, an extra key and a changed order all fail.
TEST(BuiltinPermissionTable, AllowedKeysAreTheGrantedOnesInTableOrder) {
  const std::vector<std::string> expected(expected_keys.begin(), expected_keys.end());
  EXPECT_EQ(keys_of(table().allowed_commands()), expected);
}

TEST(BuiltinPermissionTable, EveryKeyHoldsTheLocalAndBothRemoteGrantsInOrder) {
  // Table order is local first, then the two remote grants. GrantCopiesShareTheCompiledUrlPattern
  // relies on these positions when it compares stored entries 1 and 2.
  std::vector<std::string> three = local_grant;
  three.insert(three.end(), remote_grants.begin(), remote_grants.end());
  for (const auto& [key, grants] : table().allowed_commands()) {
    // Wrapping the stored list in an optional lets it go through the same describe() as the result
    // of decide_call.
    EXPECT_EQ(describe(std::optional(grants)), three) << key;
  }
}

TEST(BuiltinPermissionTable, NothingDeniedNoCommandScopesOnlyTheOpenerScope) {
  EXPECT_TRUE(table().denied_commands().empty());
  EXPECT_TRUE(table().command_scopes().empty());
  // Must stop the test on failure, because the next statement reads the first entry without
  // looking whether there is one.
  ASSERT_EQ(table().plugin_scopes().size(), 1u);
  const auto& [name, rules] = *table().plugin_scopes().begin();
  EXPECT_EQ(name, "opener");
  // The four items are compared in order, and a fifth would fail too. They are plain data here; no
  // URL is matched against them.
  const std::vector<zarvo::ScopeItem> urls{{{"url", "mailto:*"}}, {{"url", "tel:*"}},
                                           {{"url", "http://*"}}, {{"url", "https://*"}}};
  EXPECT_EQ(rules.allow, urls);
  EXPECT_TRUE(rules.deny.empty());
  // The flag must be off in the built table, and the next line fixes the number of catalogues the
  // table carries, including any whose commands are not granted.
  EXPECT_FALSE(table().check_local_app_commands());
  EXPECT_EQ(table().catalogues().size(), 15u);
}

// The grants name a window pattern and no web view pattern, so the third argument may be anything.
// The second call shows this with a label that belongs to no view. A local caller gets the one
// local grant and neither of the remote ones.
TEST(BuiltinPermissionTable, LocalCallerInMainGetsTheLocalGrantForEveryKey) {
  for (std::string_view key : expected_keys) {
    EXPECT_EQ(describe(table().decide_call(key, "main", "main", zarvo::CallOrigin::local())), local_grant) << key;
    EXPECT_EQ(describe(table().decide_call(key, "main", "any view", zarvo::CallOrigin::local())), local_grant)
        << key;
  }
}

// Pages on the origin, in every form a URL of it can take.
constexpr std::array<std::string_view, 18> admitted_pages{
    "https://ferrowind.example/",
    "https://ferrowind.example",  // an Origin header
    "https://ferrowind.example/app/settings",
    "https://ferrowind.example/app?tab=2&x=%20y",
    "https://ferrowind.example/#/route",
    "https://ferrowind.example/deep/path/?q#frag",
    "https://ferrowind.example:443/",
    "https://ferrowind.example:443",
    "https://FERROWIND.EXAMPLE/",
    "https://Ferrowind.Example/Upper/Path",
    "HTTPS://ferrowind.example/",
    "https://ferrowind.example/?",
    "https://ferrowind.example/#",
    // A browser keeps a "%" that starts no escape, and a backslash after the
    // query's "?", as text: the page's own address can hold them.
    "https://ferrowind.example/search?q=100%",
    "https://ferrowind.example/#50%",
    "https://ferrowind.example/a%zz/100%",
    "https://ferrowind.example/?path=C:\\x#y\\z",
    "https://ferrowind.example/%",
};

// Both remote grants are expected for each page, deep paths included, so the pattern without a
// path must not restrict the path. The forms with port 443 pass because that is the default port
// of https, and the upper-case forms because scheme and host are compared without regard to case.
// With 18 pages and 116 keys this makes 2088 decisions.
TEST(BuiltinPermissionTable, RemoteCallerOnTheOriginGetsBothRemoteGrantsForEveryKey) {
  for (std::string_view page : admitted_pages) {
    // The caller depends on the page alone, so it is made once and used for all the keys.
    const auto caller = zarvo::CallOrigin::remote(std::string(page));
    for (std::string_view key : expected_keys) {
      EXPECT_EQ(describe(table().decide_call(key, "main", "main", caller)), remote_grants) << key << " from " << page;
    }
  }
}

// Look-alikes and neighbours of the origin.
constexpr std::array<std::string_view, 30> refused_pages{
    "https://ferrowind.example.evil/",
    "https://ferrowind.example.evil",
    "https://ferrowind.example@evil/",
    "https://ferrowind.example:x@evil/",
    "https://ferrowind.example:8443/",
    "https://ferrowind.example:80/",
    "https://ferrowind.example:444",
    "http://ferrowind.example/",
    "http://ferrowind.example:443/",
    "wss://ferrowind.example/",
    "ftp://ferrowind.example/",
    "https://sub.ferrowind.example/",
    "https://xferrowind.example/",
    "https://ferrowind.example./",
    "https://evil.example/?https://ferrowind.example",
    "https://evil.example/#https://ferrowind.example",
    "https://evil.example/ferrowind.example",
    "zarvo://localhost/",
    "not a url",
    "",
    // A browser reads a backslash as "/" here: the host is evil.example.
    "https://evil.example\\@ferrowind.example/",
    "https://evil.example\\@ferrowind.example",
    "https:\\\\evil.example\\@ferrowind.example/",
    // A browser drops tabs and line breaks and trims controls and spaces.
    "https://ferrowind.example\t.evil/",
    "https://ferrowind.example\n.evil/",
    "https://ferrowind.example\r.evil/",
    " https://ferrowind.example/",
    "https://ferrowind.example/ ",
    "\x01https://ferrowind.example/",
    "https://ferrowind.example/\x1f",
};

// Each entry differs from the origin in a part that decides: host, port, scheme, or characters a
// browser would rewrite before reading the host. In the entry with "@evil", for example, the
// origin's name is the user name and the host is evil. Port 80 is refused too, as it is not the
// default port of https.
TEST(BuiltinPermissionTable, LookAlikeOriginsOtherPortsAndSchemesAreRefused) {
  for (std::string_view page : refused_pages) {
    const auto caller = zarvo::CallOrigin::remote(std::string(page));
    for (std::string_view key : expected_keys) {
      // A refusal is an empty optional. One page admitted for one key is enough to fail, and the
      // message names both.
      EXPECT_FALSE(table().decide_call(key, "main", "main", caller)) << key << " from " << page;
    }
  }
}

TEST(BuiltinPermissionTable, OnlyTheWindowLabelMainIsAdmitted) {
  // Covers a longer label, a shorter one, other case, the empty label and surrounding spaces, so
  // the label has to match main exactly, without trimming or folding.
  const std::array<std::string_view, 8> other_windows{"main2", "Main", "MAIN", "mai", "", " main", "main ", "xmain"};
  // The window label must decide in the same way for a local caller and for a page on the origin.
  const std::array callers{zarvo::CallOrigin::local(), zarvo::CallOrigin::remote("https://ferrowind.example/")};
  for (const auto& caller : callers) {
    for (std::string_view window : other_windows) {
      for (std::string_view key : expected_keys) {
        EXPECT_FALSE(table().decide_call(key, window, "main", caller)) << key << " in window '" << window << "'";
      }
    }
    // The web view's label never decides.
    EXPECT_TRUE(table().decide_call("plugin:window|show", "main", "other", caller));
    // The counterpart of the line above it: a web view labelled main does not help when its window
    // is called something else.
    EXPECT_FALSE(table().decide_call("plugin:window|show", "other", "main", caller));
  }
}

TEST(BuiltinPermissionTable, KeysAreCaseSensitive) {
  const auto caller = zarvo::CallOrigin::remote("https://ferrowind.example/");
  const std::string show = "plugin:window|show";
  // Raises one letter at a time, as in "Plugin:window|show" and then "pLugin:window|show". That
  // makes 16 variants, each tried for both kinds of caller.
  for (std::size_t i = 0; i < show.size(); ++i) {
    // Skips ':' and '|', which have no upper case: the key would stay unchanged and rightly be
    // admitted. The cast is needed because the character functions are undefined for negative
    // values.
    if (!std::islower(static_cast<unsigned char>(show[i]))) continue;
    std::string changed = show;
    changed[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(changed[i])));
    EXPECT_FALSE(table().decide_call(changed, "main", "main", caller)) << changed;
    EXPECT_FALSE(table().decide_call(changed, "main", "main", zarvo::CallOrigin::local())) << changed;
  }
  for (std::string_view key : expected_keys) {
    std::string upper(key);
    // Takes its argument as unsigned char for the same reason as the cast above.
    std::ranges::transform(upper, upper.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    // Each key contains letters, so the upper-case form differs from the key it was made from.
    EXPECT_FALSE(table().decide_call(upper, "main", "main", caller)) << upper;
    // Neither a prefix nor a longer key of an allowed one passes.
    EXPECT_FALSE(table().decide_call(key.substr(0, key.size() - 1), "main", "main", caller)) << key;
    // The key is not a prefix rule: one added character is enough for a refusal, just as one
    // character fewer is in the check before it.
    EXPECT_FALSE(table().decide_call(std::string(key) + "_", "main", "main", caller)) << key;
  }
}

TEST(BuiltinPermissionTable, EveryOtherCatalogueKeyIsRefused) {
  // Holds views into the constant array, which outlives the set.
  const std::set<std::string_view> allowed(expected_keys.begin(), expected_keys.end());
  std::size_t refused = 0;
  for (const auto& catalogue : ferrowind::catalogue_data()) {
    const auto plugin = zarvo::plugin_name_of(catalogue.name);
    // A catalogue whose name gives no plug-in name cannot form a command key, so its commands are
    // left out of the count as well.
    if (!plugin) continue;
    for (std::string_view command : catalogue.commands) {
      const std::string key = "plugin:" + *plugin + "|" + std::string(command);
      if (allowed.contains(key)) continue;
      // Counted so that the loop cannot pass by visiting nothing; the total is checked after it.
      ++refused;
      EXPECT_FALSE(table().decide_call(key, "main", "main", zarvo::CallOrigin::local())) << key;
      EXPECT_FALSE(table().decide_call(key, "main", "main", zarvo::CallOrigin::remote("https://ferrowind.example/")))
          << key;
    }
  }
  // The catalogues hold 194 commands that can form a key, and taking away the 116 allowed ones
  // leaves 78. A command added to a catalogue without a grant raises the count, so the first
  // number has to move with the catalogues.
  EXPECT_EQ(refused, 194u - 116u);
  // Written out by name, so these refusals are checked even if a catalogue stops listing the
  // command and the loop above no longer meets it.
  for (std::string_view key : {"plugin:window|close", "plugin:process|exit", "plugin:opener|open_path",
                               "plugin:clipboard-manager|read_text", "plugin:updater|check", "plugin:updater|download",
                               "plugin:updater|download_and_install", "plugin:updater|install"}) {
    EXPECT_FALSE(table().decide_call(key, "main", "main", zarvo::CallOrigin::remote("https://ferrowind.example/")))
        << key;
  }
}

TEST(BuiltinPermissionTable, ChannelFetchAndUnprefixedKeysAreNotInTheTable) {
  // Covers a key of the right form for something outside the catalogues, keys without the
  // "plugin:" part, and keys whose module or command is empty or absent. Each must give a plain
  // refusal for both kinds of caller.
  for (std::string_view key : {"plugin:__ZARVO_CHANNEL__|fetch", "window|show", "show", "", "plugin:|show",
                               "plugin:window|", "plugin:window"}) {
    EXPECT_FALSE(table().decide_call(key, "main", "main", zarvo::CallOrigin::local())) << key;
    EXPECT_FALSE(table().decide_call(key, "main", "main", zarvo::CallOrigin::remote("https://ferrowind.example/")))
        << key;
  }
}

// The typed form of one opener scope item, made by the converter in the test below.
struct UrlEntry {
  std::string url;
};

TEST(BuiltinPermissionTable, OpenerReadsItsFourUrlItemsOthersReadNothing) {
  // Turns one stored item into a UrlEntry or gives an error text. Each of the three conditions
  // guards the one after it: the key is looked up only in an object, and its type is read only if
  // the key is there.
  const zarvo::PermissionTable::ItemConverter<UrlEntry> to_entry =
      [](const zarvo::ScopeItem& item) -> std::expected<UrlEntry, std::string> {
    if (!item.is_object() || !item.contains("url") || !item["url"].is_string()) return std::unexpected("not a url item");
    return UrlEntry{item["url"].get<std::string>()};
  };
  const auto opener = table().plugin_scope<UrlEntry>("opener", to_entry);
  // An item the converter rejects would surface here as the error of the whole scope.
  ASSERT_TRUE(opener) << opener.error();
  std::vector<std::string> urls;
  for (const auto& entry : (*opener)->allow) urls.push_back(entry.url);
  // Typed reading keeps the order of the stored rules, which the test of the plug-in scopes
  // compares as well.
  EXPECT_EQ(urls, (std::vector<std::string>{"mailto:*", "tel:*", "http://*", "https://*"}));
  EXPECT_TRUE((*opener)->deny.empty());
  // The untyped view of the same rules must have the same length, so no item was lost in
  // conversion.
  EXPECT_EQ(table().plugin_scope_allow("opener").size(), 4u);

  // A plug-in without a scope is not an error: the read succeeds with both lists empty. The last
  // name differs from the opener's only in its first letter and must not find the opener's rules.
  for (std::string_view plugin : {"clipboard-manager", "notification", "process", "updater", "window", "Opener"}) {
    const auto scope = table().plugin_scope<UrlEntry>(plugin, to_entry);
    ASSERT_TRUE(scope) << plugin;
    EXPECT_TRUE((*scope)->allow.empty()) << plugin;
    EXPECT_TRUE((*scope)->deny.empty()) << plugin;
    EXPECT_TRUE(table().plugin_scope_allow(plugin).empty()) << plugin;
  }

  // The opener's admitted calls carry no command scope.
  const auto grants = table().decide_call("plugin:opener|open_url", "main", "main",
                                          zarvo::CallOrigin::remote("https://ferrowind.example/"));
  ASSERT_TRUE(grants);
  // Collects the scopes attached to the grants themselves, which are separate from the plug-in's
  // scope read above. These grants carry no scope id, so both lists come back empty although the
  // opener has four rules of its own.
  const auto command = table().command_scope<UrlEntry>(grants, to_entry);
  ASSERT_TRUE(command);
  EXPECT_TRUE(command->allow.empty());
  EXPECT_TRUE(command->deny.empty());
}

// Compares addresses, not pattern texts: a decision copies grants out of the table, and the copies
// must point to the pattern compiled when the table was built, so that a call does not compile it
// again.
TEST(BuiltinPermissionTable, GrantCopiesShareTheCompiledUrlPattern) {
  const auto grants = table().decide_call("plugin:window|show", "main", "main",
                                          zarvo::CallOrigin::remote("https://ferrowind.example/"));
  ASSERT_TRUE(grants);
  // The key is one of the expected ones, so the lookup finds an entry. The reference stays valid
  // because the table lives until the program ends.
  const auto& stored = table().allowed_commands().find("plugin:window|show")->second;
  // The stored list starts with the local grant, which a remote caller does not receive. Positions
  // therefore shift by one: returned 0 is stored 1, and returned 1 is stored 2.
  EXPECT_EQ((*grants)[0].context.pattern.get(), stored[1].context.pattern.get());
  EXPECT_EQ((*grants)[1].context.pattern.get(), stored[2].context.pattern.get());
}

// An origin that reads as a URL but makes a pattern outside the supported
// syntax stops the build with the parse error, never a wider table.
TEST(BuiltinPermissionTable, UnsupportedOriginPatternStopsTheBuild) {
  // An origin to build with and the complete error expected for it. The message is compared whole,
  // so it also pins which part of the pattern is reported.
  struct Case {
    std::string_view origin;
    std::string_view message;
  };
  // Each case breaks a different rule or a different part: a wildcard host, a user name, a
  // bracketed IPv6 host, a port that is not a number, a group in the path, and text without a
  // usable scheme.
  const std::array cases{
      Case{"https://a*b.example", "unsupported URL pattern `https://a*b.example`: only a literal host name is supported"},
      Case{"https://user@ferrowind.example", "unsupported URL pattern `https://user@ferrowind.example`: user names and passwords are not supported"},
      Case{"https://[::1]", "unsupported URL pattern `https://[::1]`: only a literal host name is supported"},
      Case{"https://ferrowind.example:port", "unsupported URL pattern `https://ferrowind.example:port`: the port must be a number up to 65535"},
      Case{"https://ferrowind.example/(a|b)", "unsupported URL pattern `https://ferrowind.example/(a|b)`: only a literal path, optionally ending in `*`, is supported"},
      Case{"not a url", "unsupported URL pattern `not a url`: the protocol must be a plain scheme name"},
  };
  for (const auto& c : cases) {
    // Builds a table of its own for each case instead of using table(), which is tied to the one
    // valid origin.
    const auto built = ferrowind::build_permission_table(c.origin);
    ASSERT_FALSE(built) << c.origin;
    EXPECT_EQ(built.error(), c.message);
  }
}

// The builder drops the final slash before it makes the two patterns. Kept, it would end the first
// pattern in "/" and put a double slash before the "*" of the second, and neither would equal the
// patterns made from the origin without a slash.
TEST(BuiltinPermissionTable, TrailingSlashOfTheWindowUrlIsNotPartOfThePatterns) {
  const auto built = ferrowind::build_permission_table("https://ferrowind.example/");
  ASSERT_TRUE(built) << built.error();
  // Looking at the first key is enough here, since EveryKeyHoldsTheLocalAndBothRemoteGrantsInOrder
  // shows for the shared table that the keys have equal grants.
  const auto& grants = (*built)->allowed_commands().begin()->second;
  // Stops the test before entries 1 and 2 are read; entry 0 is the local grant, which has no URL
  // pattern to compare.
  ASSERT_EQ(grants.size(), 3u);
  EXPECT_EQ(grants[1].context.pattern_text(), "https://ferrowind.example");
  EXPECT_EQ(grants[2].context.pattern_text(), "https://ferrowind.example/*");
}

}  // namespace
