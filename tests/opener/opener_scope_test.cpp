// The opener scope: conversion of scope items, the order of command and
// plug-in-wide entries, denials first, the program rule, and matching of the
// whole URL as sent.
#include <gtest/gtest.h>

#include <mutex>
#include <string>

#include "plugins/opener_scope.hpp"

namespace zarvo {
namespace {

using nlohmann::json;

// The table of this program: the four URL patterns allowed plug-in-wide.
std::unique_ptr<PermissionTable> table_with(ScopeRules wide, std::map<std::uint64_t, ScopeRules> command = {}) {
  ResolvedPermissions resolved;
  resolved.plugin_scopes.emplace("opener", std::move(wide));
  resolved.command_scopes = std::move(command);
  return std::make_unique<PermissionTable>(PermissionCatalogs{}, std::move(resolved));
}

ScopeRules default_urls() {
  return {{{{"url", "mailto:*"}}, {{"url", "tel:*"}}, {{"url", "http://*"}}, {{"url", "https://*"}}}, {}};
}

std::vector<CommandGrant> grants_with_scope(std::uint64_t id) {
  CommandGrant grant;
  grant.scope_id = id;
  return {grant};
}

std::string verdict(const OpenerScope& scope, const std::string& url, std::optional<std::string> with = {}) {
  auto checked = check_open_url(scope, url, with);
  return checked ? "allowed" : checked.error();
}

TEST(OpenerScope, TheDefaultUrlsAgainstUrlsAsSent) {
  auto table = table_with(default_urls());
  std::mutex lock;
  auto scope = read_opener_scope(*table, lock, std::nullopt, "opener");
  ASSERT_TRUE(scope) << scope.error();
  EXPECT_EQ(scope->allowed.size(), 4u);
  EXPECT_TRUE(scope->denied.empty());

  const std::string nul_url("https://a.example/\0x", 20);
  struct Case {
    std::string url;
    std::optional<std::string> with;
    std::string expected;
  } cases[] = {
      {"https://example.com/a?b#c", {}, "allowed"},
      {"http://x", {}, "allowed"},
      {"mailto:someone@example.com", {}, "allowed"},
      {"tel:+441234", {}, "allowed"},
      {nul_url, {}, "allowed"},  // NUL is an ordinary character of the text
      {"HTTPS://example.com/", {}, "Not allowed to open url HTTPS://example.com/"},
      {" https://example.com/", {}, "Not allowed to open url  https://example.com/"},
      {"file:///etc/passwd", {}, "Not allowed to open url file:///etc/passwd"},
      {"javascript:1", {}, "Not allowed to open url javascript:1"},
      {"https:/one-slash", {}, "Not allowed to open url https:/one-slash"},
      {"", {}, "Not allowed to open url "},
      {"https://example.com/", "firefox", "Not allowed to open url https://example.com/ with firefox"},
      {"https://example.com/", "inAppBrowser", "Not allowed to open url https://example.com/ with inAppBrowser"},
      {"https://example.com/", "", "Not allowed to open url https://example.com/ with "},
  };
  for (const auto& c : cases) EXPECT_EQ(verdict(*scope, c.url, c.with), c.expected) << c.url;
}

TEST(OpenerScope, ProgramRules) {
  auto table = table_with({{{{"url", "https://any/*"}, {"app", true}},
                            {{"url", "https://never/*"}, {"app", false}},
                            {{"url", "https://named/*"}, {"app", "firefox"}},
                            {{"url", "https://none/*"}, {"app", nullptr}}},
                           {}});
  std::mutex lock;
  auto scope = read_opener_scope(*table, lock, std::nullopt, "opener");
  ASSERT_TRUE(scope) << scope.error();
  struct Case {
    std::string url;
    std::optional<std::string> with;
    bool allowed;
  } cases[] = {
      {"https://any/x", {}, true},          {"https://any/x", "chromium", true},
      {"https://never/x", {}, false},       {"https://never/x", "firefox", false},
      {"https://named/x", "firefox", true}, {"https://named/x", "Firefox", false},
      {"https://named/x", {}, false},       {"https://none/x", {}, true},
      {"https://none/x", "firefox", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(check_open_url(*scope, c.url, c.with).has_value(), c.allowed) << c.url << " with " << c.with.value_or("-");
}

TEST(OpenerScope, CommandEntriesComeFirstAndDenialsWinOverAllows) {
  auto table = table_with({{{{"url", "https://*"}}}, {{{"url", "https://blocked.example/*"}}}},
                          {{7, {{{{"url", "ftp://files/*"}}}, {{{"url", "https://also-blocked/*"}}}}}});
  std::mutex lock;
  auto scope = read_opener_scope(*table, lock, grants_with_scope(7), "opener");
  ASSERT_TRUE(scope) << scope.error();
  ASSERT_EQ(scope->allowed.size(), 2u);
  EXPECT_EQ(scope->allowed[0].pattern.text(), "ftp://files/*");
  EXPECT_EQ(scope->allowed[1].pattern.text(), "https://*");
  ASSERT_EQ(scope->denied.size(), 2u);
  EXPECT_EQ(scope->denied[0].pattern.text(), "https://also-blocked/*");
  EXPECT_EQ(scope->denied[1].pattern.text(), "https://blocked.example/*");

  EXPECT_EQ(verdict(*scope, "ftp://files/a"), "allowed");
  EXPECT_EQ(verdict(*scope, "https://ok.example/"), "allowed");
  EXPECT_EQ(verdict(*scope, "https://blocked.example/x"), "Not allowed to open url https://blocked.example/x");
  EXPECT_EQ(verdict(*scope, "https://also-blocked/x"), "Not allowed to open url https://also-blocked/x");

  // Without grants (or a grant without a scope id) only the plug-in-wide part.
  auto wide_only = read_opener_scope(*table, lock, std::vector<CommandGrant>{CommandGrant{}}, "opener");
  ASSERT_TRUE(wide_only);
  EXPECT_EQ(wide_only->allowed.size(), 1u);
  EXPECT_EQ(verdict(*wide_only, "ftp://files/a"), "Not allowed to open url ftp://files/a");
}

TEST(OpenerScope, PathEntriesNeverAdmitAUrl) {
  auto table = table_with({{{{"path", "*"}, {"app", true}}}, {}});
  std::mutex lock;
  auto scope = read_opener_scope(*table, lock, std::nullopt, "opener");
  ASSERT_TRUE(scope) << scope.error();
  EXPECT_EQ(scope->allowed.front().kind, OpenerScopeEntry::Kind::path);
  EXPECT_EQ(verdict(*scope, "https://x/"), "Not allowed to open url https://x/");
}

TEST(OpenerScope, AnItemThatDoesNotConvertFailsWithItsReason) {
  struct Case {
    json item;
    std::string expected;
  } cases[] = {
      {"https://*", "invalid opener scope entry: expected an object with \"url\" or \"path\""},
      {{{"uri", "https://*"}}, "invalid opener scope entry: expected a \"url\" or a \"path\" text"},
      {{{"url", 3}}, "invalid opener scope entry: expected a \"url\" or a \"path\" text"},
      {{{"url", "https://*"}, {"app", 1}}, "invalid opener scope entry: \"app\" must be a boolean or a program name"},
  };
  for (const auto& c : cases) {
    auto converted = convert_opener_item(c.item);
    ASSERT_FALSE(converted) << c.item.dump();
    EXPECT_EQ(converted.error(), c.expected);
  }
  // An invalid glob is refused with the glob parser's own reason.
  auto bad_glob = convert_opener_item(json{{"url", "https://[a"}});
  ASSERT_FALSE(bad_glob);
  EXPECT_EQ(bad_glob.error(), GlobPattern::parse("https://[a").error());

  // Through the table: the command fails with that text.
  auto table = table_with({{{{"url", "https://*"}}, json{{"url", 3}}}, {}});
  std::mutex lock;
  auto scope = read_opener_scope(*table, lock, std::nullopt, "opener");
  ASSERT_FALSE(scope);
  EXPECT_EQ(scope.error(), "invalid opener scope entry: expected a \"url\" or a \"path\" text");
}

}  // namespace
}  // namespace zarvo
