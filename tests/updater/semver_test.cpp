#include "shell/core/semver.hpp"

#include <ostream>

#include <gtest/gtest.h>

namespace {

using zarvo::SemVer;

// A failed parse is recorded without stopping the test, and a default SemVer stands in so that
// later checks still have a value.
SemVer v(std::string_view text) {
  auto parsed = SemVer::parse(text);
  EXPECT_TRUE(parsed.has_value()) << text << ": " << (parsed ? "" : parsed.error());
  return parsed.value_or(SemVer{});
}

TEST(SemVerParse, FieldsAndRoundTrip) {
  auto x = v("1.22.333-rc.1-a+build.005");
  EXPECT_EQ(x.major, 1u);
  EXPECT_EQ(x.minor, 22u);
  EXPECT_EQ(x.patch, 333u);
  EXPECT_EQ(x.pre, "rc.1-a");
  EXPECT_EQ(x.build, "build.005");
  EXPECT_EQ(x.to_string(), "1.22.333-rc.1-a+build.005");
  EXPECT_EQ(v("0.1.1").to_string(), "0.1.1");
  EXPECT_EQ(v("0.1.1+1").to_string(), "0.1.1+1");
}

// The last text is 2^64, one more than an unsigned 64-bit number can hold, so an overflowing field
// must be refused and not wrapped to 0.
TEST(SemVerParse, RejectsMalformed) {
  for (std::string_view bad : {"", "1", "1.2", "1.2.3.4", "01.2.3", "1.02.3", "1.2.03", "v1.2.3", "1.2.3-",
                               "1.2.3+", "1.2.3-01", "1.2.3-a..b", "1.2.3+a..b", "1.2.3-a_b", "1.2.x",
                               "1.2.3 ", "18446744073709551616.0.0"}) {
    auto parsed = SemVer::parse(bad);
    EXPECT_FALSE(parsed.has_value()) << "accepted: '" << bad << "'";
    if (!parsed) {
      EXPECT_FALSE(parsed.error().empty());
    }
  }
}

struct Order {
  const char* lower;
  const char* higher;
};

// Shown in the case's name, in place of the pointers' bytes.
void PrintTo(const Order& o, std::ostream* os) { *os << o.lower << " < " << o.higher; }

class SemVerOrder : public ::testing::TestWithParam<Order> {};

TEST_P(SemVerOrder, LowerRanksBelowHigher) {
  auto lo = v(GetParam().lower), hi = v(GetParam().higher);
  EXPECT_LT(lo, hi);
  EXPECT_GT(hi, lo);
  EXPECT_NE(lo, hi);
}

// Numeric build parts compare by value first, so +01 is below +2. With equal values the longer
// text ranks higher, so +1 is below +01.
INSTANTIATE_TEST_SUITE_P(
    Precedence, SemVerOrder,
    ::testing::Values(
        // Core numbers compare as numbers.
        Order{"0.1.1", "0.1.2"}, Order{"0.9.0", "0.10.0"}, Order{"1.99.99", "2.0.0"},
        // The chain from Semantic Versioning 2.0.0.
        Order{"1.0.0-alpha", "1.0.0-alpha.1"}, Order{"1.0.0-alpha.1", "1.0.0-alpha.beta"},
        Order{"1.0.0-alpha.beta", "1.0.0-beta"}, Order{"1.0.0-beta", "1.0.0-beta.2"},
        Order{"1.0.0-beta.2", "1.0.0-beta.11"}, Order{"1.0.0-beta.11", "1.0.0-rc.1"},
        Order{"1.0.0-rc.1", "1.0.0"}, Order{"0.1.1-rc.1", "0.1.1"},
        // Build metadata as the last tie-break.
        Order{"0.1.1", "0.1.1+1"}, Order{"0.1.1", "0.1.1+a"}, Order{"0.1.1+1", "0.1.1+a"},
        Order{"0.1.1+9", "0.1.1+10"}, Order{"0.1.1+01", "0.1.1+2"}, Order{"0.1.1+1", "0.1.1+01"},
        Order{"0.1.1+a", "0.1.1+b"}, Order{"0.1.1+a", "0.1.1+a.1"}, Order{"0.1.1+ab", "0.1.1+b"},
        Order{"1.0.0-rc.1+zzz", "1.0.0"}));

// Build metadata counts for equality too, so 1.2.3+b differs from 1.2.3.
TEST(SemVerOrder, EqualOnlyWhenEveryPartIsEqual) {
  EXPECT_EQ(v("1.2.3-rc.1+b.2"), v("1.2.3-rc.1+b.2"));
  EXPECT_EQ((v("1.2.3") <=> v("1.2.3")), std::strong_ordering::equal);
  EXPECT_NE(v("1.2.3+b"), v("1.2.3"));
}

}  // namespace
