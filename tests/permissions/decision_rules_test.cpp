// The decision's rules and the scope reading on small tables made for the
// purpose: denials, web-view labels, grant order across capabilities, scope
// conversion once per run.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "permissions/capability_resolver.hpp"
#include "permissions/permission_table.hpp"

namespace {

// Only the identifier and one allowed command are set, so the rule carries no scope. "run" gives
// identifier "allow-run" and commands_allowed {"run"}, and the identifier doubles as the catalogue
// key below.
zarvo::PermissionRule allow_rule(const std::string& command) {
  zarvo::PermissionRule rule;
  rule.identifier = "allow-" + command;
  rule.commands_allowed = {command};
  return rule;
}

zarvo::PermissionRule deny_rule(const std::string& command) {
  zarvo::PermissionRule rule;
  rule.identifier = "deny-" + command;
  rule.commands_denied = {command};
  return rule;
}

// "demo" with the commands "run" and "stop", a set "both", and a scoped
// permission "allow-run-scoped"; "core:demo" with "read".
zarvo::PermissionCatalogs demo_catalogs() {
  zarvo::PermissionCatalogs catalogs;
  auto& demo = catalogs["demo"];
  // The list holds plain literals; copying each into a std::string is what lets "allow-" + command
  // concatenate.
  for (const std::string command : {"run", "stop"}) {
    demo.permissions.emplace("allow-" + command, allow_rule(command));
    demo.permissions.emplace("deny-" + command, deny_rule(command));
  }
  // Built from allow_rule so that the scope is tied to the command "run". The identifier has to be
  // replaced before the emplace, because it is also the key and "allow-run" is already taken.
  zarvo::PermissionRule scoped = allow_rule("run");
  scoped.identifier = "allow-run-scoped";
  scoped.scope_allow = std::vector<zarvo::ScopeItem>{{{"path", "/a"}}, {{"path", "/b"}}};
  scoped.scope_deny = std::vector<zarvo::ScopeItem>{{{"path", "/a/secret"}}};
  demo.permissions.emplace(scoped.identifier, scoped);
  // Names no command at all, so its scope belongs to the plug-in as a whole: the tests read it
  // with plugin_scope, while the scope of "allow-run-scoped" is read through a grant with
  // command_scope.
  zarvo::PermissionRule wide;
  wide.identifier = "allow-everything";
  wide.scope_allow = std::vector<zarvo::ScopeItem>{{{"path", "*"}}};
  wide.scope_deny = std::vector<zarvo::ScopeItem>{{{"path", "/etc"}}};
  demo.permissions.emplace(wide.identifier, wide);
  // "both" and "loop" name each other on purpose. Resolving either must stop at a set it has
  // already entered, and must still collect "allow-run" and "allow-stop".
  demo.permission_sets.emplace("both", zarvo::PermissionGroup{"both", "", {"allow-run", "allow-stop", "loop"}});
  demo.permission_sets.emplace("loop", zarvo::PermissionGroup{"loop", "", {"both"}});
  // Members without a prefix are looked up in "demo" itself, while "core:demo:default" leads to
  // the other catalogue. A capability holding "demo:default" thus reaches "run", "stop" and
  // "read".
  demo.default_set = zarvo::PermissionGroup{"default", "", {"both", "core:demo:default"}};
  auto& core_demo = catalogs["core:demo"];
  core_demo.permissions.emplace("allow-read", allow_rule("read"));
  core_demo.default_set = zarvo::PermissionGroup{"default", "", {"allow-read"}};
  return catalogs;
}

// The defaults describe the usual caller: window "main" and no web-view patterns. Tests spell out
// the last two arguments only when labels are what they examine.
zarvo::Capability capability(std::vector<std::string> permissions, bool local, std::vector<std::string> remote,
                              std::vector<std::string> windows = {"main"}, std::vector<std::string> webviews = {}) {
  zarvo::Capability c;
  c.permissions = std::move(permissions);
  c.local = local;
  c.remote_urls = std::move(remote);
  c.window_patterns = std::move(windows);
  c.webview_patterns = std::move(webviews);
  return c;
}

// Resolves before handing the catalogues over, since the move leaves the local map unusable. A
// table that should resolve but does not throws with the resolver's message, so the test fails
// with the cause shown and the empty result is never dereferenced.
std::unique_ptr<zarvo::PermissionTable> make_table(const std::vector<zarvo::Capability>& capabilities) {
  auto catalogs = demo_catalogs();
  auto resolved = zarvo::resolve_capabilities(catalogs, capabilities);
  if (!resolved) throw std::runtime_error(resolved.error());
  return std::make_unique<zarvo::PermissionTable>(std::move(catalogs), std::move(*resolved));
}

// Flattens a decision into strings that can be compared in order: "local" for a local grant, the
// URL pattern's text for a remote one. A refusal gives an empty vector, so a comparison with a
// non-empty list also proves that the call was allowed.
std::vector<std::string> contexts(const std::optional<std::vector<zarvo::CommandGrant>>& grants) {
  std::vector<std::string> out;
  if (!grants) return out;
  for (const auto& g : *grants) {
    out.push_back(g.context.kind == zarvo::ExecutionContext::Kind::local ? "local" : g.context.pattern_text());
  }
  return out;
}

const auto local = zarvo::CallOrigin::local();
zarvo::CallOrigin remote(std::string url) { return zarvo::CallOrigin::remote(std::move(url)); }

// The denying grant names a window that no caller here has, yet it still refuses, which shows that
// a denial is matched on the caller's origin and not on its labels.
TEST(DecisionRules, DenyingRemoteGrantRefusesOnlyTheCallersItMatches) {
  // The admin pages are denied "run" whatever their window; other callers go
  // on to the allowed grants.
  const auto table = make_table({
      capability({"demo:allow-run"}, true, {"https://app.example/*"}),
      capability({"demo:deny-run"}, false, {"https://app.example/admin/*"}, {"no-such-window"}),
  });
  // Counts commands, not grants: "plugin:demo|run" is the single key, as "stop" is neither allowed
  // nor denied here.
  ASSERT_EQ(table->denied_commands().size(), 1u);
  EXPECT_FALSE(table->decide_call("plugin:demo|run", "main", "main", remote("https://app.example/admin/users")));
  EXPECT_FALSE(table->decide_call("plugin:demo|run", "other", "x", remote("https://app.example/admin/")));
  EXPECT_EQ(contexts(table->decide_call("plugin:demo|run", "main", "main", remote("https://app.example/home"))),
            std::vector<std::string>{"https://app.example/*"});
  // The denying capability has local set to false, so it produces no local grant and leaves the
  // application's own pages alone.
  EXPECT_EQ(contexts(table->decide_call("plugin:demo|run", "main", "main", local)), std::vector<std::string>{"local"});
  // Not allowed at all: refused by the second step.
  EXPECT_FALSE(table->decide_call("plugin:demo|stop", "main", "main", local));
}

// The mirror of the test above: the denial has a local grant and no URLs, so a remote caller of
// the same command still gets through. The remote pattern has no path, and it admits the address
// ending in a bare "/".
TEST(DecisionRules, DenyingLocalGrantRefusesLocalCallersOnly) {
  const auto table = make_table({
      capability({"demo:allow-run"}, true, {"https://app.example"}),
      capability({"demo:deny-run"}, true, {}),
  });
  EXPECT_FALSE(table->decide_call("plugin:demo|run", "main", "main", local));
  EXPECT_TRUE(table->decide_call("plugin:demo|run", "main", "main", remote("https://app.example/")));
}

// Window and web-view labels are alternatives, and one match is enough. "tool"/"panel-7" passes by
// its web view, "main"/"other" by its window, and "tool"/"other" by neither. "Panel-7" fails
// because labels are compared case-sensitively.
TEST(DecisionRules, WebviewPatternsAdmitWhateverTheWindow) {
  const auto table = make_table({capability({"demo:allow-run"}, true, {}, {"main"}, {"panel-*"})});
  EXPECT_TRUE(table->decide_call("plugin:demo|run", "tool", "panel-7", local));
  EXPECT_TRUE(table->decide_call("plugin:demo|run", "main", "other", local));
  EXPECT_FALSE(table->decide_call("plugin:demo|run", "tool", "other", local));
  EXPECT_FALSE(table->decide_call("plugin:demo|run", "tool", "Panel-7", local));
}

TEST(DecisionRules, GrantsKeepCapabilityOrderAndOnlyTheMatchingOnesTravel) {
  const auto table = make_table({
      capability({"demo:default"}, true, {"https://a.example", "https://b.example/app/*"}),
      capability({"demo:allow-run"}, false, {"https://b.example/*"}),
  });
  EXPECT_EQ(contexts(table->decide_call("plugin:demo|run", "main", "main", remote("https://b.example/app/x"))),
            (std::vector<std::string>{"https://b.example/app/*", "https://b.example/*"}));
  EXPECT_EQ(contexts(table->decide_call("plugin:demo|run", "main", "main", remote("https://b.example/other"))),
            std::vector<std::string>{"https://b.example/*"});
  EXPECT_EQ(contexts(table->decide_call("plugin:demo|stop", "main", "main", remote("https://a.example/"))),
            std::vector<std::string>{"https://a.example"});
  // The default set reaches through its sets (with a cycle) and into another
  // catalogue, whose keys go by the module's short name.
  EXPECT_TRUE(table->decide_call("plugin:demo|stop", "main", "main", local));
  EXPECT_TRUE(table->decide_call("plugin:demo|read", "main", "main", local));
  EXPECT_FALSE(table->decide_call("plugin:core:demo|read", "main", "main", local));
  // There is one grant for each context of each capability: local plus two URLs from the first,
  // one URL from the second, 3 + 1 = 4. Although "run" is reached through a cycle of sets, it is
  // not counted twice.
  const auto& run = table->allowed_commands().at("plugin:demo|run");
  EXPECT_EQ(run.size(), 4u);
}

// Each case holds one capability with a single mistake, so the message can be compared in full.
// "allow-run" is refused although "demo" has it, because a capability's reference needs the
// catalogue's prefix.
TEST(DecisionRules, ResolutionErrorsAreReported) {
  const auto catalogs = demo_catalogs();
  struct Case {
    zarvo::Capability capability;
    std::string message;
  };
  const std::vector<Case> cases{
      {capability({"demo:allow-fly"}, true, {}), "unknown permission `demo:allow-fly`"},
      {capability({"nowhere:default"}, true, {}), "unknown permission `nowhere:default`"},
      {capability({"allow-run"}, true, {}), "unknown permission `allow-run`"},
      {capability({"demo:allow-run"}, true, {"https://*.example"}),
       "unsupported URL pattern `https://*.example`: only a literal host name is supported"},
      {capability({"demo:allow-run"}, true, {}, {"[main"}), "invalid glob pattern `[main`: unclosed character class"},
  };
  for (const auto& c : cases) {
    // The resolver takes a span, so one capability is passed in place as a range of length 1.
    const auto resolved = zarvo::resolve_capabilities(catalogs, std::span(&c.capability, 1));
    ASSERT_FALSE(resolved) << c.message;
    EXPECT_EQ(resolved.error(), c.message);
  }
  // "allow-x" does exist in the added catalogue, so this is not the unknown-permission error: the
  // refusal is about "core" itself, which may hold sets but no command of its own.
  auto with_core = demo_catalogs();
  with_core["core"].permissions.emplace("allow-x", allow_rule("x"));
  const auto core = capability({"core:allow-x"}, true, {});
  const auto resolved = zarvo::resolve_capabilities(with_core, std::span(&core, 1));
  ASSERT_FALSE(resolved);
  EXPECT_EQ(resolved.error(), "catalogue `core` serves no commands and has no scope");
}

// A default-constructed table is a valid one that grants nothing. Asking about a command or
// plug-in it does not hold gives a refusal or an empty list, not an error.
TEST(DecisionRules, EmptyTableRefusesEverything) {
  const zarvo::PermissionTable empty;
  EXPECT_FALSE(empty.decide_call("plugin:demo|run", "main", "main", local));
  EXPECT_FALSE(empty.check_local_app_commands());
  EXPECT_TRUE(empty.plugin_scope_allow("opener").empty());
}

// The typed form that the converters below turn a raw scope entry into.
struct PathItem {
  std::string path;
};

TEST(DecisionRules, ScopesAreConvertedOncePerRunAndConcatenatedInGrantOrder) {
  const auto table = make_table({
      capability({"demo:allow-run-scoped", "demo:allow-everything"}, true, {}),
      capability({"demo:allow-run"}, true, {}),
  });
  // Only "allow-run-scoped" adds an entry here. The scope of "allow-everything" has no command to
  // hang on and is kept with the plug-in.
  ASSERT_EQ(table->command_scopes().size(), 1u);
  int conversions = 0;
  // Counting inside the converter makes the table's stored results visible: a read answered from
  // storage leaves the counter as it was. The counter is captured by reference and must outlive
  // each read.
  const zarvo::PermissionTable::ItemConverter<PathItem> convert =
      [&conversions](const zarvo::ScopeItem& item) -> std::expected<PathItem, std::string> {
    ++conversions;
    return PathItem{item.at("path").get<std::string>()};
  };
  const auto grants = table->decide_call("plugin:demo|run", "main", "main", local);
  ASSERT_TRUE(grants);
  ASSERT_EQ(grants->size(), 2u);  // the scoped grant, then the plain one
  EXPECT_TRUE((*grants)[0].scope_id);
  EXPECT_FALSE((*grants)[1].scope_id);

  // The first round converts and the next two must give equal contents from storage. Without it
  // the count after the loop would be 3 × 5 = 15.
  for (int round = 0; round < 3; ++round) {
    const auto scope = table->command_scope<PathItem>(grants, convert);
    ASSERT_TRUE(scope) << scope.error();
    ASSERT_EQ(scope->allow.size(), 2u);
    EXPECT_EQ(scope->allow[0].path, "/a");
    EXPECT_EQ(scope->allow[1].path, "/b");
    ASSERT_EQ(scope->deny.size(), 1u);
    EXPECT_EQ(scope->deny[0].path, "/a/secret");

    const auto wide = table->plugin_scope<PathItem>("demo", convert);
    ASSERT_TRUE(wide);
    ASSERT_EQ((*wide)->allow.size(), 1u);
    EXPECT_EQ((*wide)->allow[0].path, "*");
    ASSERT_EQ((*wide)->deny.size(), 1u);
  }
  EXPECT_EQ(conversions, 5);  // three command-scope items and two plug-in items, once each

  // With no grants there is nothing to look up, and the read succeeds with both lists empty.
  const auto none = table->command_scope<PathItem>(std::nullopt, convert);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->allow.empty() && none->deny.empty());
}

// The scope has two entries, "*" and "/etc", but each read makes one attempt: it stops at the
// first entry that fails and returns the converter's own text. Two rounds therefore give 2, where
// trying both entries would give 4.
TEST(DecisionRules, ItemThatDoesNotConvertFailsTheReadWithItsText) {
  const auto table = make_table({capability({"demo:allow-everything"}, true, {})});
  int attempts = 0;
  const zarvo::PermissionTable::ItemConverter<PathItem> refuse =
      [&attempts](const zarvo::ScopeItem&) -> std::expected<PathItem, std::string> {
    ++attempts;
    return std::unexpected("path entries need a \"path\" text");
  };
  for (int round = 0; round < 2; ++round) {
    const auto scope = table->plugin_scope<PathItem>("demo", refuse);
    ASSERT_FALSE(scope);
    EXPECT_EQ(scope.error(), "path entries need a \"path\" text");
  }
  EXPECT_EQ(attempts, 2);  // a failure is not stored
}

TEST(DecisionRules, ConcurrentScopeReadsConvertOnce) {
  const auto table = make_table({capability({"demo:allow-everything"}, true, {})});
  // Atomic because whichever reader comes first runs the converter, and that may be any of the
  // eight threads.
  std::atomic<int> conversions = 0;
  const zarvo::PermissionTable::ItemConverter<PathItem> convert =
      [&conversions](const zarvo::ScopeItem& item) -> std::expected<PathItem, std::string> {
    ++conversions;
    return PathItem{item.at("path").get<std::string>()};
  };
  std::vector<std::thread> readers;
  std::atomic<int> ok = 0;
  for (int i = 0; i < 8; ++i) {
    // Capturing by reference is sound because the threads are joined before the counters, the
    // converter and the table go out of scope. Results are only counted here and are checked on
    // the main thread after the join.
    readers.emplace_back([&] {
      for (int n = 0; n < 100; ++n) {
        if (auto scope = table->plugin_scope<PathItem>("demo", convert); scope && (*scope)->allow.size() == 1) ++ok;
      }
    });
  }
  for (auto& reader : readers) reader.join();
  // 8 threads × 100 reads, each of which must see the complete scope, including those that arrive
  // while the first conversion is still running.
  EXPECT_EQ(ok.load(), 800);
  // One conversion for "*" and one for "/etc", however many threads raced for the first read.
  EXPECT_EQ(conversions.load(), 2);
}

}  // namespace
