/*
 * Exercises glob patterns in two stages: parsing, which either yields a pattern or a message
 * naming the fault, and matching a parsed pattern against a whole text. Tables of cases drive both
 * stages, and a last test covers text that is not valid UTF-8. Matching counts characters rather
 * than bytes, and "*" also crosses "/", so the same patterns serve for labels and for URLs.
 */
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "permissions/glob_pattern.hpp"

namespace {

struct GlobCase {
  std::string_view pattern;
  std::string_view text;
  bool matches;
};

// A few rows guard particular traps. "a*b*c" on "abcbc" must go back and let a star take more
// after an early "c". In "[]]" a "]" right after the opening is a member, not the end. The last
// row has many false starts before it fails.
const std::vector<GlobCase> glob_cases{
    {"main", "main", true},
    {"main", "main2", false},
    {"main", "Main", false},
    {"main", "mai", false},
    {"main", "", false},
    {"", "", true},
    {"", "x", false},
    {"*", "", true},
    {"*", "anything/at all", true},
    {"main*", "main", true},
    {"main*", "main-2", true},
    {"main*", "xmain", false},
    {"*main", "the main", true},
    {"*main", "main x", false},
    {"a*b*c", "abc", true},
    {"a*b*c", "aXbYc", true},
    {"a*b*c", "abcbc", true},
    {"a*b*c", "acb", false},
    {"a**b", "a/b", true},
    {"https://*", "https://example.com/path?q", true},
    {"https://*", "http://example.com", false},
    {"mailto:*", "mailto:someone@example.com", true},
    {"mailto:*", "MAILTO:x", false},
    {"?", "a", true},
    {"?", "", false},
    {"?", "ab", false},
    {"?", "é", true},  // one character, two bytes
    {"a?c", "abc", true},
    {"a?c", "ac", false},
    {"[abc]", "b", true},
    {"[abc]", "d", false},
    {"[a-c]x", "cx", true},
    {"[a-c]x", "Cx", false},
    {"[!a-c]", "d", true},
    {"[!a-c]", "a", false},
    {"[^a-c]", "a", false},
    {"[]]", "]", true},
    {"[!]]", "]", false},
    {"[!]]", "x", true},
    {"[a-]", "-", true},
    {"win-[0-9]*", "win-3-x", true},
    {"win-[0-9]*", "win-x", false},
    {"*.*", "a.b", true},
    {"*.*", "ab", false},
    {"*a", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaab", false},
};

TEST(GlobPattern, MatchesWholeTextCaseSensitively) {
  for (const auto& c : glob_cases) {
    const auto pattern = zarvo::GlobPattern::parse(c.pattern);
    // The streamed error() is evaluated only when the assertion fails, so it is not read from a
    // successful parse.
    ASSERT_TRUE(pattern) << c.pattern << ": " << pattern.error();
    EXPECT_EQ(pattern->matches(c.text), c.matches) << "'" << c.pattern << "' on '" << c.text << "'";
    EXPECT_EQ(pattern->text(), c.pattern);
  }
}

TEST(GlobPattern, MalformedClassesAreRefused) {
  struct Bad {
    std::string_view pattern;
    std::string_view message;
  };
  // "[]" counts as unclosed because its "]" is taken as the first member, leaving nothing to end
  // the class.
  const std::vector<Bad> bad{
      {"[abc", "invalid glob pattern `[abc`: unclosed character class"},
      {"main[", "invalid glob pattern `main[`: unclosed character class"},
      {"[]", "invalid glob pattern `[]`: unclosed character class"},
      {"[!", "invalid glob pattern `[!`: unclosed character class"},
      {"[z-a]", "invalid glob pattern `[z-a]`: reversed range in a character class"},
  };
  for (const auto& b : bad) {
    const auto pattern = zarvo::GlobPattern::parse(b.pattern);
    ASSERT_FALSE(pattern) << b.pattern;
    EXPECT_EQ(pattern.error(), b.message);
  }
}

TEST(GlobPattern, InvalidUtf8InTheTextIsOneCharacterThatNoSetAdmits) {
  const auto any = zarvo::GlobPattern::parse("?");
  // Spans every ASCII character except NUL, so a stray byte would have to pass as ASCII to match.
  const auto set = zarvo::GlobPattern::parse("[\x01-\x7f]");
  const auto negated = zarvo::GlobPattern::parse("[!a]");
  ASSERT_TRUE(any && set && negated);
  EXPECT_TRUE(any->matches("\xff"));
  EXPECT_FALSE(set->matches("\xff"));
  // A negated class admits whatever is not listed, and the stray byte is not "a".
  EXPECT_TRUE(negated->matches("\xff"));
  EXPECT_TRUE(any->matches("\xc3"));  // a truncated sequence: still one character
  // "é" followed by a lone lead byte makes two characters, one too many for "?".
  EXPECT_FALSE(any->matches("\xc3\xa9\xc3"));
  // The lead byte must not swallow the "x" after it: one broken character plus "x" fills both
  // marks.
  EXPECT_TRUE(zarvo::GlobPattern::parse("??")->matches("\xc3x"));
}

}  // namespace
