/*
 * Runs tables of texts through zarvo::UrlPattern and zarvo::PageUrl and compares the outcome with
 * fixed answers. A pattern is parsed first and then asked about the raw text of a URL, so a URL
 * that cannot be parsed counts as no match instead of an error. Patterns outside the accepted
 * syntax have to fail in parse() with a message that quotes them. The last test reads the parsed
 * parts of a page URL one by one, since scheme, host, port and path must be in one normal form
 * before they can be compared.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string_view>
#include <vector>

#include "permissions/page_url.hpp"
#include "permissions/url_pattern.hpp"

namespace {

// Both texts are views of string literals, which live as long as the program, so the table below
// can hold them without copies.
struct MatchCase {
  std::string_view pattern;
  std::string_view url;
  bool matches;
};

const std::vector<MatchCase> match_cases{
    // A host and no port: the default port only.
    {"https://app.example", "https://app.example/", true},
    {"https://app.example", "https://app.example:443/x", true},
    {"https://app.example", "https://app.example:8443/", false},
    {"https://app.example:443", "https://app.example/", true},
    {"https://app.example:8443", "https://app.example:8443/a", true},
    {"https://app.example:8443", "https://app.example/", false},
    {"http://app.example", "http://app.example:80/", true},
    {"http://app.example:80", "http://app.example/", true},
    {"wss://app.example", "wss://app.example:443/", true},
    // Path "/" or none: any path; "/*": paths under "/".
    {"https://app.example/", "https://app.example/any/where", true},
    {"https://app.example/*", "https://app.example", true},
    {"https://app.example/*", "https://app.example/a/b", true},
    {"https://app.example/docs", "https://app.example/docs", true},
    {"https://app.example/docs", "https://app.example/docs/", false},
    {"https://app.example/docs/*", "https://app.example/docs/x", true},
    {"https://app.example/docs/*", "https://app.example/docsx", false},
    {"https://app.example/docs/*", "https://app.example/a/../docs/x", true},  // dot segments resolved first
    // Search and hash: absent or "*" match anything, else exactly.
    {"https://app.example/p?x=1", "https://app.example/p?x=1", true},
    {"https://app.example/p?x=1", "https://app.example/p?x=2", false},
    {"https://app.example/p?x=1", "https://app.example/p?x=1#h", true},
    {"https://app.example/p#top", "https://app.example/p#top", true},
    {"https://app.example/p#top", "https://app.example/p#bottom", false},
    {"https://app.example/p?*#*", "https://app.example/p?q#h", true},
    // Scheme and host compare case-insensitively after parsing, nothing else.
    {"HTTPS://App.Example", "https://APP.example/", true},
    {"https://app.example/Docs", "https://app.example/docs", false},
    // Look-alikes.
    {"https://app.example", "https://app.example.evil/", false},
    {"https://app.example", "https://app.example@evil/", false},
    {"https://app.example", "https://evil/?https://app.example", false},
    {"https://app.example", "https://sub.app.example/", false},
    {"https://app.example", "http://app.example/", false},
    {"https://app.example", "https:app.example", false},
    {"https://app.example", "https://app.example./", false},
    {"https://app.example", "", false},
    {"https://app.example", "::::", false},
    // Credentials are not part of the pattern and so match anything.
    {"https://app.example", "https://user:pw@app.example/", true},
};

TEST(UrlPattern, ComparesParsedComponents) {
  for (const auto& c : match_cases) {
    const auto pattern = zarvo::UrlPattern::parse(c.pattern);
    // ASSERT, not EXPECT, because the next line dereferences the result. A pattern that does not
    // parse ends the test there, and the rows after it are not tried.
    ASSERT_TRUE(pattern) << c.pattern << ": " << pattern.error();
    // matches() takes the text itself, so rows such as "::::" and "https:app.example" need no
    // parse step here and must simply give false.
    EXPECT_EQ(pattern->matches(c.url), c.matches) << c.pattern << " on " << c.url;
  }
}

// Patterns are held to a stricter rule than page URLs: "/../x" is refused here, while the table
// above accepts "/a/../docs/x" as a page URL and resolves it to "/docs/x".
TEST(UrlPattern, SyntaxOutsideTheSubsetIsRefused) {
  const std::vector<std::string_view> unsupported{
      "https://a*b.example",
      "https://*.example",
      "https://*",
      "http*://app.example",
      "*://app.example",
      "https://app.example:*",
      "https://app.example:99999",
      "https://app.example:-1",
      "https://user@app.example",
      "https://:pw@app.example",
      "https://[::1]",
      "https://app.example/:id",
      "https://app.example/(.*)",
      "https://app.example/{a}?",
      "https://app.example/a*b",
      "https://app.example/*?x",
      "https://app.example/a+",
      "https://app.example/%41",
      "https://app.example/../x",
      "https://app.example/a/./b",
      "https://app.example/?a*b",
      "https://app.example/#(x)",
      "https://app.exa\\mple",
      "https://app.example/ä",
      "mailto:*",
      "app.example",
      "",
  };
  for (std::string_view text : unsupported) {
    const auto pattern = zarvo::UrlPattern::parse(text);
    ASSERT_FALSE(pattern) << text;
    // Only the start of the message is fixed: the quoted pattern, then a colon and a space. The
    // reason after it is free to change.
    EXPECT_TRUE(pattern.error().starts_with("unsupported URL pattern `" + std::string(text) + "`: "))
        << pattern.error();
  }
}

TEST(PageUrl, NormalisesWhatPatternsCompare) {
  // Scheme and host come out in lower case, the missing path becomes "/", and 443 is reported as
  // -1 because it is the default for https. A URL with ":443" and one without a port therefore
  // compare equal.
  auto parsed = zarvo::PageUrl::parse("HTTPS://App.EXAMPLE:443?x#y");
  ASSERT_TRUE(parsed) << parsed.error();
  const auto page = std::optional(std::move(*parsed));  // the views survive a move
  EXPECT_EQ(page->scheme(), "https");
  EXPECT_EQ(page->host(), "app.example");
  EXPECT_EQ(page->port(), -1);
  EXPECT_EQ(page->path(), "/");
  EXPECT_EQ(page->query(), "x");
  EXPECT_EQ(page->fragment(), "y");

  const auto other = zarvo::PageUrl::parse("zarvo://localhost:8080/a%20b");
  ASSERT_TRUE(other);
  EXPECT_EQ(other->port(), 8080);
  EXPECT_EQ(other->path(), "/a%20b");  // kept encoded
  EXPECT_FALSE(zarvo::PageUrl::parse("no scheme here"));
  using namespace std::string_view_literals;
  const auto cut = zarvo::PageUrl::parse("https://app.example\0@evil/"sv);
  ASSERT_FALSE(cut);
  EXPECT_EQ(cut.error(), "URL contains a NUL byte");
  EXPECT_FALSE(zarvo::UrlPattern::parse("https://app.example")->matches("https://app.example\0.evil/"sv));
  // The literal holds one backslash. Some URL parsers read it as "/", which would make
  // evil.example the host, while others take app.example, so the text is refused outright.
  EXPECT_EQ(zarvo::PageUrl::parse("https://evil.example\\@app.example/").error(),
            "URL contains a backslash, tab or line break");
  EXPECT_EQ(zarvo::PageUrl::parse("https://app.example/\n").error(), "URL contains a backslash, tab or line break");
  EXPECT_EQ(zarvo::PageUrl::parse(" https://app.example/").error(),
            "URL begins or ends with a control character or space");
  // After the first "?" or "#" the URL is taken as written.
  auto written = zarvo::PageUrl::parse(std::string("https://app.example/a%zz?q=100%&p=C:\\x#50%\\y"));
  ASSERT_TRUE(written) << written.error();
  // The move puts the object at a new address, and the accessors must still return the right text
  // from there.
  const auto moved = std::optional(std::move(*written));
  EXPECT_EQ(moved->host(), "app.example");
  // "%zz" is no valid escape, so its percent sign is itself encoded: "/a%zz" becomes "/a%25zz",
  // which decodes to the text as written.
  EXPECT_EQ(moved->path(), "/a%25zz");  // reads as the same text
  EXPECT_EQ(moved->query(), "q=100%&p=C:\\x");
  EXPECT_EQ(moved->fragment(), "50%\\y");
  // The "#" comes first, so the later "?" belongs to the fragment and the query is empty.
  EXPECT_EQ(zarvo::PageUrl::parse("https://app.example#f?g")->query(), "");
  EXPECT_EQ(zarvo::PageUrl::parse("https://app.example#f?g")->fragment(), "f?g");
  EXPECT_EQ(zarvo::PageUrl::parse("https://app.example/?q#")->query(), "q");
  // A tab is refused even after the "?", where a backslash is allowed; the next line shows the
  // backslash refused before it.
  EXPECT_EQ(zarvo::PageUrl::parse("https://app.example/?q\tx").error(), "URL contains a backslash, tab or line break");
  EXPECT_EQ(zarvo::PageUrl::parse("https://app.example/a\\b?q").error(), "URL contains a backslash, tab or line break");
  EXPECT_EQ(zarvo::default_port_of("https"), 443);
  EXPECT_EQ(zarvo::default_port_of("ftp"), 21);
  // A scheme without a known default gives an empty result, not a number.
  EXPECT_FALSE(zarvo::default_port_of("zarvo"));
}

}  // namespace
