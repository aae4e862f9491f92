#include "bridge/events/event_name.hpp"

#include <gtest/gtest.h>

namespace zarvo {
namespace {

struct NameCase {
  const char* what;
  // A std::string, not a C string, so that a case can hold a NUL byte.
  std::string name;
  bool valid;
};

class EventNameRule : public ::testing::TestWithParam<NameCase> {};

TEST_P(EventNameRule, AcceptsOrRefuses) {
  const auto& c = GetParam();
  EXPECT_EQ(is_valid_event_name(c.name), c.valid) << c.what;
}

// An empty name passes, since the rule only refuses characters. One bad character spoils a name:
// in the acute accent case the letter e is fine but the mark after it is not. The NUL case needs
// its explicit length of 3; without it the string would end at "a" and count as valid.
INSTANTIATE_TEST_SUITE_P(
    EventNames, EventNameRule,
    ::testing::Values(
        NameCase{"the shell's own event", "update-ready", true},
        NameCase{"framework event", "zarvo://resize", true},
        NameCase{"empty name", "", true},
        NameCase{"allowed punctuation", "a-b/c:d_e", true},
        NameCase{"only punctuation", "-/:_", true},
        NameCase{"Cyrillic letters", "\xd1\x81\xd0\xbe\xd0\xb1\xd1\x8b\xd1\x82\xd0\xb8\xd0\xb5", true},
        NameCase{"CJK ideographs", "\xe4\xba\x8b\xe4\xbb\xb6", true},
        NameCase{"Arabic letters", "\xd8\xad\xd8\xaf\xd8\xab", true},
        // U+0345 COMBINING GREEK YPOGEGRAMMENI: a mark with the Alphabetic property.
        NameCase{"alphabetic combining mark", "a\xcd\x85", true},
        // U+0301 COMBINING ACUTE ACCENT: a mark that is not Alphabetic.
        NameCase{"non-alphabetic combining mark", "e\xcc\x81", false},
        // U+24B6 CIRCLED LATIN CAPITAL LETTER A: a symbol with the Alphabetic property.
        NameCase{"alphabetic symbol", "\xe2\x92\xb6", true},
        NameCase{"Arabic-Indic digits (Nd)", "\xd9\xa1\xd9\xa2\xd9\xa3", true},
        NameCase{"Devanagari digit (Nd)", "\xe0\xa5\xa7", true},
        NameCase{"Roman numeral (Nl)", "\xe2\x85\xa0", true},
        NameCase{"superscript two (No)", "\xc2\xb2", true},
        NameCase{"vulgar fraction (No)", "\xc2\xbd", true},
        NameCase{"ASCII digits", "0123456789", true},
        NameCase{"space", "update ready", false},
        NameCase{"question mark", "update?", false},
        NameCase{"dot", "a.b", false},
        NameCase{"single quote", "a'b", false},
        NameCase{"backslash", "a\\b", false},
        NameCase{"line separator U+2028", "a\xe2\x80\xa8", false},
        NameCase{"emoji", "\xf0\x9f\x98\x80", false},
        NameCase{"NUL", std::string("a\0b", 3), false},
        NameCase{"invalid UTF-8", "a\xff", false},
        NameCase{"truncated UTF-8", "\xe4\xba", false}));

TEST(EventNameError, NamesTheRefusedName) {
  EXPECT_EQ(event_name_error("a b"), "only alphanumeric, '-', '/', ':', '_' permitted for event names: a b");
  // The refused name is appended unchanged to the fixed text, so "what?" appears at the end.
  auto result = check_event_name("what?");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "only alphanumeric, '-', '/', ':', '_' permitted for event names: what?");
  EXPECT_TRUE(check_event_name("update-ready"));
}

// Unlike the error above, this reason is a constant and does not contain the name.
TEST(EventNameError, ArgumentReasonText) {
  EXPECT_EQ(event_name_argument_reason,
            "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.");
}

}  // namespace
}  // namespace zarvo
