/*
 * Feeds JSON literals to the manifest parser and compares the parsed fields or the exact error
 * text, with no server involved. Text first goes through parse_json_body, which rejects bad JSON
 * and excessive nesting, then through parse_update_manifest, which checks fields, and
 * pick_platform_entry chooses a download from the result. The tests keep these layers apart, so a
 * message also shows which of them refused the input.
 */
#include "updater/update_manifest.hpp"

#include <string>

#include <gtest/gtest.h>

#include "shell/base/json_text.hpp"

namespace {

using namespace zarvo;

// For texts the JSON reader must accept: a refusal there fails the test at once, even where the
// caller expects an error. EXPECT is used because gtest's ASSERT macros cannot return from a
// function with a result.
UpdateResult<UpdateManifest> manifest(std::string_view text) {
  auto body = parse_json_body(text);
  EXPECT_TRUE(body) << text;
  if (!body) return std::unexpected(body.error());
  return parse_update_manifest(*body);
}

// A complete platform entry to splice into a document; the caller adds the braces that close
// platforms and the document.
constexpr const char* entry = R"({"url": "https://dl.example/a.AppImage", "signature": "SIG"})";

TEST(UpdateManifest, SinglePlatformWithLeadingV) {
  auto m = manifest(R"({"version": "vv0.2.0-rc.1+b", "notes": "n", "pub_date": "2026-01-02T03:04:05Z",
                        "url": "https://dl.example/x.AppImage", "signature": "S"})");
  ASSERT_TRUE(m) << m.error().message;
  // Both leading v's are dropped, while the pre-release and build parts survive.
  EXPECT_EQ(m->version.to_string(), "0.2.0-rc.1+b");
  EXPECT_EQ(m->notes, "n");
  EXPECT_EQ(m->pub_date, "2026-01-02T03:04:05Z");
  // With no platforms object, the top-level url and signature serve whichever platform asks.
  auto e = pick_platform_entry(*m, "linux", "x86_64", PackageKind::appimage);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->url.text, "https://dl.example/x.AppImage");
  EXPECT_EQ(e->signature, "S");
}

// "name" is another spelling of "version". Giving both counts as a repeated version, as the table
// in the next test shows.
TEST(UpdateManifest, NameStandsForVersion) {
  auto m = manifest(std::string(R"({"name": "1.0.0", "platforms": {"linux-x86_64": )") + entry + "}}");
  ASSERT_TRUE(m) << m.error().message;
  EXPECT_EQ(m->version.to_string(), "1.0.0");
}

// Every text here is valid JSON, so the errors come from the manifest layer. The empty object
// lacks url and signature too, yet version is what gets reported. "1.0" ends before its patch
// number, and a pub_date without a time is refused.
TEST(UpdateManifest, InvalidDocuments) {
  struct Case {
    std::string text, error;
  } cases[] = {
      {R"({})", "missing field `version`"},
      {R"({"version": "1.0.0", "name": "1.0.0", "url": "https://a.example/", "signature": "s"})",
       "duplicate field `version`"},
      {R"({"version": "1.0.0", "version": "1.0.1", "url": "https://a.example/", "signature": "s"})",
       "duplicate field `version`"},
      {R"({"version": 1, "url": "https://a.example/", "signature": "s"})", "invalid type: number, expected a string"},
      {R"({"version": "1.0", "url": "https://a.example/", "signature": "s"})",
       "unexpected end of input while parsing version number"},
      {R"({"version": "1.0.0", "signature": "s"})", "the `url` field was not set on the updater response"},
      {R"({"version": "1.0.0", "url": "https://a.example/"})", "the `signature` field was not set on the updater response"},
      {R"({"version": "1.0.0", "pub_date": "2026-01-02", "url": "https://a.example/", "signature": "s"})",
       "input contains invalid characters"},
      {R"({"version": "1.0.0", "notes": 3, "url": "https://a.example/", "signature": "s"})",
       "invalid type: number, expected a string"},
      {R"({"version": "1.0.0", "platforms": {"linux-x86_64": {"url": "https://a.example/"}}})",
       "missing field `signature`"},
      {R"({"version": "1.0.0", "platforms": []})", "invalid type: sequence, expected a map"},
      // A field given twice inside a platform's entry.
      {R"({"version": "1.0.0", "platforms": {"linux-x86_64": {"url": "https://a.example/", "url": "https://b.example/",)"
       R"( "signature": "s"}}})",
       "duplicate field `url`"},
      {R"({"version": "1.0.0", "platforms": {"linux-x86_64": {"url": "https://a.example/", "signature": "s",)"
       R"( "signature": "t"}}})",
       "duplicate field `signature`"},
      {R"({"version": "1.0.0", "url": "nowhere", "signature": "s"})", "relative URL without a base"},
      {R"([1, 2])", "invalid type: sequence, expected struct RemoteRelease"},
  };
  for (const auto& c : cases) {
    auto m = manifest(c.text);
    // Must stop here on an accepted document, as the next line reads an error that would not
    // exist.
    ASSERT_FALSE(m) << c.text;
    EXPECT_EQ(m.error().message, c.error) << c.text;
  }
}

// Only the entries' own fields count: the same key in other nested objects,
// or an unknown key twice in an entry, is no error.
TEST(UpdateManifest, RepeatsOutsideTheEntriesFieldsAreKept) {
  auto m = manifest(R"({"version": "1.0.0", "notes": "n", "extra": {"url": 1, "url": 2},)"
                    R"( "platforms": {"linux-x86_64": {"url": "https://a.example/", "signature": "s", "x": 1, "x": 2,)"
                    R"( "more": [{"url": 1, "url": 2}]}}})");
  ASSERT_TRUE(m) << m.error().message;
  ASSERT_TRUE(m->platforms);
  // The repeated url keys inside "more" do not disturb the entry's own url.
  EXPECT_EQ(m->platforms->at("linux-x86_64").url.text, "https://a.example/");
}

TEST(UpdateManifest, NotJsonIsAReaderError) {
  auto body = parse_json_body("<html>no</html>");
  ASSERT_FALSE(body);
  // The same opening that a check reports when an endpoint answers with HTML; the reader's own
  // detail follows it.
  EXPECT_TRUE(body.error().message.starts_with("error decoding response body")) << body.error().message;
}

// A top-level "url" nested as deep as the text allows: the reader refuses it
// before the value is built, so nothing recurses once per level.
std::string manifest_with_url_nested(std::size_t levels) {
  // Brackets are balanced and the innermost value is a good URL, so depth is the only thing wrong
  // with the syntax. The surrounding object adds a level: n brackets make n + 1.
  return R"({"version": "9.0.0", "signature": "s", "url": )" + std::string(levels, '[') + R"("https://a.example/")" +
         std::string(levels, ']') + "}";
}

TEST(UpdateManifest, DeepValuesAreRefusedByTheReader) {
  // Must match the start of the helper's text byte for byte, as the expected position is counted
  // from it. With a limit of L, bracket number L opens level L + 1 and is byte prefix.size() + L,
  // counting from one.
  const std::string prefix = R"({"version": "9.0.0", "signature": "s", "url": )";
  // Both depths must fail at the same byte, which shows that the reader stops at the limit and not
  // at the end of the text. 128 brackets make 129 levels, so this case holds only while the limit
  // is at most 128.
  for (std::size_t levels : {std::size_t{128}, std::size_t{1'000'000}}) {
    auto body = parse_json_body(manifest_with_url_nested(levels));
    ASSERT_FALSE(body) << levels;
    // The object is the first level; the limit's first bracket too many.
    EXPECT_EQ(body.error().message, "error decoding response body: recursion limit exceeded at byte " +
                                        std::to_string(prefix.size() + json_nesting_limit))
        << levels;
  }
  // One bracket fewer brings the total exactly to the limit. The reader accepts it, and the
  // manifest layer then refuses the array because url must be a string.
  auto at_limit = manifest(manifest_with_url_nested(json_nesting_limit - 1));
  ASSERT_FALSE(at_limit);
  EXPECT_EQ(at_limit.error().message, "invalid type: sequence, expected a string");
}

TEST(UpdateManifest, UrlWithANulIsRefused) {
  auto m = manifest(R"({"version": "1.0.0", "url": "https://a.example\u0000.evil.example/", "signature": "s"})");
  ASSERT_FALSE(m);
  EXPECT_EQ(m.error().message, "URL contains a control character");
}

// An explicit null means the same as leaving the field out, and unknown keys are skipped.
TEST(UpdateManifest, NullOptionalsAndIgnoredKeys) {
  auto m = manifest(R"({"version": "1.0.0", "notes": null, "pub_date": null, "extra": [1],
                        "url": "https://a.example/", "signature": "s"})");
  ASSERT_TRUE(m) << m.error().message;
  EXPECT_FALSE(m->notes);
  EXPECT_FALSE(m->pub_date);
}

TEST(Rfc3339, Forms) {
  // Lower-case t, a space as separator, fractions of a second, a leap second and negative offsets
  // are all accepted; 2024 is a leap year, so its 29 February exists.
  for (const char* ok : {"2026-01-02T03:04:05Z", "2026-01-02t03:04:05.123+02:00", "2024-02-29 23:59:60-11:30"})
    EXPECT_TRUE(is_rfc3339_date_time(ok)) << ok;
  // Refused in turn: no time, no offset, 29 February in a common year, month 13, hour 24, a dot
  // without digits, an offset without its colon, and trailing text.
  for (const char* bad : {"2026-01-02", "2026-01-02T03:04:05", "2025-02-29T00:00:00Z", "2026-13-01T00:00:00Z",
                          "2026-01-02T24:00:00Z", "2026-01-02T03:04:05.Z", "2026-01-02T03:04:05+0200",
                          "2026-01-02T03:04:05Zjunk"})
    EXPECT_FALSE(is_rfc3339_date_time(bad)) << bad;
}

// The key naming the package kind comes before the plain one, and without a kind only the plain
// key is tried.
TEST(PlatformEntry, KeysTriedInOrder) {
  EXPECT_EQ(platform_keys("linux", "x86_64", PackageKind::appimage),
            (std::vector<std::string>{"linux-x86_64-appimage", "linux-x86_64"}));
  EXPECT_EQ(platform_keys("linux", "x86_64", std::nullopt), (std::vector<std::string>{"linux-x86_64"}));

  // The plain entry stands first in the text, so picking "kind" below shows that the order of keys
  // decides, not the order in the document. The top-level pair loses to both.
  auto both = manifest(R"({"version": "1.0.0", "url": "https://top.example/", "signature": "top", "platforms": {
      "linux-x86_64": {"url": "https://plain.example/", "signature": "plain"},
      "linux-x86_64-appimage": {"url": "https://kind.example/", "signature": "kind"}}})");
  ASSERT_TRUE(both) << both.error().message;
  EXPECT_EQ(pick_platform_entry(*both, "linux", "x86_64", PackageKind::appimage)->signature, "kind");
  EXPECT_EQ(pick_platform_entry(*both, "linux", "x86_64", std::nullopt)->signature, "plain");
  // There is no linux-x86_64-deb entry, so the plain one is the fallback.
  EXPECT_EQ(pick_platform_entry(*both, "linux", "x86_64", PackageKind::deb)->signature, "plain");
}

// Once platforms is present, the top-level url does not stand in for a missing entry. The error
// lists the keys in the order they were tried.
TEST(PlatformEntry, NoEntryNamesTheKeysTried) {
  auto other = manifest(std::string(R"({"version": "0.0.1", "url": "https://top.example/", "signature": "t",
                                      "platforms": {"windows-x86_64": )") + entry + "}}");
  ASSERT_TRUE(other);
  auto e = pick_platform_entry(*other, "linux", "x86_64", PackageKind::appimage);
  ASSERT_FALSE(e);
  EXPECT_EQ(e.error().message,
            "None of the fallback platforms `[\"linux-x86_64-appimage\", \"linux-x86_64\"]` were found in the "
            "response `platforms` object");
}

}  // namespace
