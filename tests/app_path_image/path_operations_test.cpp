// The path operations on texts, each a table of cases with the edge cases
// pages rely on.
#include "modules/path_operations.hpp"

#include <gtest/gtest.h>

namespace zarvo::paths {
namespace {

// Compares what the path functions make of plain texts, one table of independent rows per
// function. Functions that can fail return std::expected, and their rows go through check() with
// ok() or err(); the rest are compared directly. resolve is given its base as an argument, so its
// expected results do not depend on the working directory.
constexpr const char* no_parent = "path does not have a parent";
constexpr const char* no_extension = "path does not have an extension";
constexpr const char* no_basename = "path does not have a basename";

// A result: the text, or the error when `error` is set.
struct Expect {
  std::string text;
  // A separate flag, because an empty text is a valid result: dirname of "a" succeeds with "".
  bool error = false;
};
Expect ok(std::string t) { return {std::move(t), false}; }
Expect err(std::string t) { return {std::move(t), true}; }

// The ASSERT lines return from this function only, so a failing row ends its own comparison and
// the caller's loop goes on. They also keep error() and the dereference from being reached on an
// expected in the wrong state.
void check(const std::expected<std::string, std::string>& got, const Expect& want, const std::string& what) {
  if (want.error) {
    ASSERT_FALSE(got.has_value()) << what << " gave " << got.value_or("");
    EXPECT_EQ(got.error(), want.text) << what;
  } else {
    ASSERT_TRUE(got.has_value()) << what << " failed: " << got.error();
    EXPECT_EQ(*got, want.text) << what;
  }
}

TEST(PathComponents, SplitAtSlashesDroppingEmptyPiecesAndNonLeadingDots) {
  using K = Component::Kind;
  // A "." survives only as the first piece of a relative path. A backslash is an ordinary
  // character here, and "..c" is a name, not a step up.
  const struct {
    const char* path;
    std::vector<Component> parts;
  } cases[] = {
      {"", {}},
      {"/", {{K::root, {}}}},
      {"a//b/./c/", {{K::normal, "a"}, {K::normal, "b"}, {K::normal, "c"}}},
      {"./a", {{K::current, {}}, {K::normal, "a"}}},
      {"/./a/..", {{K::root, {}}, {K::normal, "a"}, {K::parent, {}}}},
      {".", {{K::current, {}}}},
      {"a\\b/..c", {{K::normal, "a\\b"}, {K::normal, "..c"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(components(c.path), c.parts) << c.path;
}

// Empty texts add nothing, trailing slashes are dropped, and a result with nothing left becomes
// ".": "a" followed by ".." cancels out.
TEST(PathJoin, ConcatenatesWithSeparatorsThenNormalises) {
  const struct {
    std::vector<std::string> texts;
    const char* joined;
  } cases[] = {
      {{}, "."},
      {{"", ""}, "."},
      {{"a", "", "b"}, "a/b"},
      {{"/usr", "lib", "x.so"}, "/usr/lib/x.so"},
      {{"a", "/b"}, "a/b"},  // a later "/" does not restart at the root
      {{"a", "..", "b"}, "b"},
      {{"..", "a"}, "a"},  // a leading ".." of a relative result disappears
      {{"/", ".."}, "/"},
      {{"a/", "./b//"}, "a/b"},
      {{"a\\", "b"}, "a\\b"},  // a backslash ends a piece as a separator would
      {{"a", ".."}, "."},
  };
  for (const auto& c : cases) EXPECT_EQ(join(c.texts), c.joined) << testing::PrintToString(c.texts);
}

// Unlike join, "a/.." gives an empty text, though "." and ".." alone come back unchanged. In
// "/a/./b//c/.." the dot and the empty piece go, then ".." removes c, leaving "/a/b". The root
// gains a slash of its own and becomes "//".
TEST(PathNormalize, KeepsDotsAndOneTrailingSlash) {
  const struct {
    const char* path;
    const char* normalised;
  } cases[] = {
      {"", ""},
      {".", "."},
      {"..", ".."},
      {"/", "//"},
      {"a/b/../c", "a/c"},
      {"a/b/", "a/b/"},
      {"a/b\\", "a/b\\/"},
      {"/a/./b//c/..", "/a/b"},
      {"../../a", "a"},
      {"/..", "/"},
      {"./", ""},     // not the root
      {"a/../", ""},  // nor this
      {"a/..", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(normalize(c.path), c.normalised) << c.path;
}

// From /work/dir, "../../../.." reaches the root after two steps and the other two have no effect.
// "a\" keeps its backslash as part of the name and still gets a separator, where join adds none.
TEST(PathResolve, JoinsOntoTheBaseAndAlwaysGivesAnAbsolutePath) {
  const struct {
    std::vector<std::string> texts;
    const char* resolved;
  } cases[] = {
      {{}, "/work/dir"},
      {{"a", "b"}, "/work/dir/a/b"},
      {{"a", "/x", "y"}, "/x/y"},  // an absolute text replaces what came before
      {{"../../../.."}, "/"},
      {{"./a/./b/.."}, "/work/dir/a"},
      {{"a\\", "b"}, "/work/dir/a\\/b"},
      {{""}, "/work/dir"},
  };
  for (const auto& c : cases) EXPECT_EQ(resolve("/work/dir", c.texts), c.resolved) << testing::PrintToString(c.texts);
}

// Works on components, so a trailing slash does not count. In "a/.." the ".." is itself the last
// component and is dropped, not applied. A single name leaves an empty text, while the root and
// the empty path have nothing to drop and fail.
TEST(PathDirname, DropsTheLastComponent) {
  const struct {
    const char* path;
    Expect want;
  } cases[] = {
      {"a", ok("")},         {"/a", ok("/")},       {"/a/b/", ok("/a")}, {"a/..", ok("a")},
      {"./a", ok(".")},      {"a//b/./c", ok("a/b")}, {".", ok("")},     {"/", err(no_parent)},
      {"", err(no_parent)},
  };
  for (const auto& c : cases) check(dirname(c.path), c.want, c.path);
}

// The only dot of ".bashrc" starts the name, so there is no extension; the last dot of "..hidden"
// is its second character, so there is one. "name." succeeds with an empty extension, which is not
// the same as having none.
TEST(PathExtname, IsThePartAfterTheLastDotThatDoesNotStartTheName) {
  const struct {
    const char* path;
    Expect want;
  } cases[] = {
      {"a/b.txt", ok("txt")},      {"archive.tar.gz", ok("gz")}, {"name.", ok("")},
      {"..hidden", ok("hidden")},  {"dir.d/", ok("d")},          {".bashrc", err(no_extension)},
      {"README", err(no_extension)}, {"/", err(no_extension)},   {"a/..", err(no_extension)},
      {"a/.", err(no_extension)},  {"", err(no_extension)},
  };
  for (const auto& c : cases) check(extname(c.path), c.want, c.path);
}

// A suffix that does not match is ignored, and one equal to the whole name leaves an empty text.
// "x/." gives "x" because a dot that is not leading is no component, whereas ".." is a component
// but not a name.
TEST(PathBasename, IsTheLastNameLessAnExactSuffix) {
  const struct {
    const char* path;
    std::optional<std::string> ext;
    Expect want;
  } cases[] = {
      {"/a/b.txt", std::nullopt, ok("b.txt")},
      {"/a/b.txt", ".txt", ok("b")},
      {"/a/b.txt", "txt", ok("b.")},  // byte for byte: the dot stays
      {"/a/b.txt", ".md", ok("b.txt")},
      {"b.txt", "b.txt", ok("")},
      {"a/b/", std::nullopt, ok("b")},
      {"/", std::nullopt, err(no_basename)},
      {"..", std::nullopt, err(no_basename)},
      {"x/.", std::nullopt, ok("x")},
      {"", std::nullopt, err(no_basename)},
  };
  for (const auto& c : cases) check(basename(c.path, c.ext), c.want, c.path);
}

TEST(PathIsAbsolute, IsALeadingSlash) {
  EXPECT_TRUE(is_absolute("/"));
  EXPECT_TRUE(is_absolute("//x"));
  EXPECT_FALSE(is_absolute(""));
  EXPECT_FALSE(is_absolute("./x"));
  EXPECT_FALSE(is_absolute("\\x"));
}

// Doubled and trailing slashes go, but "." and ".." stay in the result, so a pushed path can still
// point above its base.
TEST(PathPush, ReplacesForAbsoluteAndAddsComponentsOtherwiseWithoutNormalising) {
  const struct {
    const char* base;
    const char* path;
    const char* pushed;
  } cases[] = {
      {"/home/u/.local/share/app", "../x", "/home/u/.local/share/app/../x"},
      {"/base", "/etc/passwd", "/etc/passwd"},
      {"/base/", "a//b/", "/base/a/b"},
      {"/base", "./a", "/base/./a"},
      {"/base", "", "/base"},
  };
  for (const auto& c : cases) EXPECT_EQ(push(c.base, c.path), c.pushed) << c.base << " + " << c.path;
}

// Each ".." turns into the ordinary name "_up_" and a leading slash into "_root_", so the
// rewritten text can only lead downwards. In "a/../b" the ".." is not cancelled against "a", which
// gives "a/_up_/b".
TEST(PathResourceRelative, NeverLeavesTheDirectory) {
  const struct {
    const char* path;
    const char* rewritten;
  } cases[] = {
      {"../../etc/passwd", "_up_/_up_/etc/passwd"},
      {"/etc/passwd", "_root_/etc/passwd"},
      {"./a/./b", "a/b"},
      {"a/../b", "a/_up_/b"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(resource_relative(c.path), c.rewritten) << c.path;
}

}  // namespace
}  // namespace zarvo::paths
