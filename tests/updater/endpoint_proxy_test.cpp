#include <cctype>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "test_support.hpp"
#include "updater/endpoint.hpp"
#include "updater/proxy_choice.hpp"

namespace {

using namespace zarvo;

// The system and architecture are fixed, so the expected URLs do not depend on the machine that
// runs the tests. The version must parse, as there is no error path here.
EndpointValues values(const char* version, std::optional<PackageKind> kind = PackageKind::appimage) {
  return {SemVer::parse(version).value(), "linux", "x86_64", kind};
}

TEST(ExpandEndpoint, ReplacesBothBraceForms) {
  // Braces in a path come out of parsing as %7B and %7D, as the last row shows, so a placeholder
  // has to be recognised in that form as well as literally. A repeated placeholder is filled in
  // both times, a plus sign in the version becomes %2B, an absent kind becomes "unknown", and a
  // name in another case, such as Target, is left alone.
  struct Case {
    const char* endpoint;
    const char* version;
    std::optional<PackageKind> kind;
    const char* expected;
  } cases[] = {
      {"https://u.example/downloads/latest.json", "0.1.1", PackageKind::appimage,
       "https://u.example/downloads/latest.json"},
      {"https://u.example/{{target}}/{{arch}}/{{current_version}}?kind={{bundle_type}}&v={{current_version}}",
       "0.1.1", PackageKind::appimage, "https://u.example/linux/x86_64/0.1.1?kind=appimage&v=0.1.1"},
      {"https://u.example/%7B%7Bcurrent_version%7D%7D", "1.0.0+build.5", PackageKind::deb,
       "https://u.example/1.0.0%2Bbuild.5"},
      {"https://u.example/x?b={{bundle_type}}", "0.1.1", std::nullopt, "https://u.example/x?b=unknown"},
      {"https://u.example/{{Target}}", "0.1.1", PackageKind::appimage, "https://u.example/%7B%7BTarget%7D%7D"},
  };
  for (const auto& c : cases) {
    auto url = parse_absolute_url(c.endpoint);
    ASSERT_TRUE(url) << c.endpoint;
    auto out = expand_endpoint(*url, values(c.version, c.kind));
    ASSERT_TRUE(out) << c.endpoint << ": " << out.error().message;
    EXPECT_EQ(out->text, c.expected) << c.endpoint;
  }
}

TEST(ExpandEndpoint, VersionEncoding) {
  EXPECT_EQ(encode_version_for_url("1.0.0+b"), "1.0.0%2Bb");
  // Encoding works byte by byte: the two UTF-8 bytes C3 A4 of one letter give %C3%A4, control
  // bytes are encoded too, and the hyphen stays as it is.
  EXPECT_EQ(encode_version_for_url(std::string("a\x01\x7f\xc3\xa4-") ), "a%01%7F%C3%A4-");
}

// One row: the environment and URL scheme go in, and the proxy and its exception list are both
// expected back, so a row about one also pins the other.
struct ProxyCase {
  const char* name;
  std::map<std::string, std::string> env;
  const char* scheme;
  const char* proxy;
  const char* no_proxy;
};

class ProxyTable : public ::testing::TestWithParam<ProxyCase> {};

// The case's own words as its test name: "https upper" -> "https_upper".
std::string proxy_case_name(const ::testing::TestParamInfo<ProxyCase>& info) {
  // googletest accepts only letters, digits and underscores here and needs unique names, so two
  // cases that differ in punctuation alone would clash.
  std::string name(info.param.name);
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

TEST_P(ProxyTable, Chooses) {
  const auto& c = GetParam();
  auto choice = choose_proxy(c.scheme, zarvo_test::env_lookup(c.env));
  EXPECT_EQ(choice.proxy, c.proxy) << c.name;
  EXPECT_EQ(choice.no_proxy, c.no_proxy) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Environment, ProxyTable,
    ::testing::Values(
        ProxyCase{"nothing set", {}, "https", "", ""},
        ProxyCase{"https upper", {{"HTTPS_PROXY", "http://U:1"}, {"https_proxy", "http://l:1"}}, "https", "http://U:1", ""},
        ProxyCase{"https lower", {{"https_proxy", "http://l:1"}}, "https", "http://l:1", ""},
        ProxyCase{"https ignores HTTP_PROXY", {{"HTTP_PROXY", "http://h:1"}}, "https", "", ""},
        ProxyCase{"https falls back to ALL", {{"ALL_PROXY", "socks5://a:1"}, {"HTTP_PROXY", "http://h:1"}}, "https",
                  "socks5://a:1", ""},
        ProxyCase{"all lower", {{"all_proxy", "socks5://a:2"}}, "https", "socks5://a:2", ""},
        ProxyCase{"ALL before all", {{"ALL_PROXY", "http://A:1"}, {"all_proxy", "http://a:1"}}, "http", "http://A:1", ""},
        ProxyCase{"http upper", {{"HTTP_PROXY", "http://H:1"}, {"http_proxy", "http://h:1"}}, "http", "http://H:1", ""},
        ProxyCase{"http lower", {{"http_proxy", "http://h:1"}, {"HTTPS_PROXY", "http://s:1"}}, "http", "http://h:1", ""},
        ProxyCase{"scheme before ALL", {{"http_proxy", "http://h:1"}, {"ALL_PROXY", "http://a:1"}}, "http", "http://h:1", ""},
        ProxyCase{"empty upper is unset", {{"HTTPS_PROXY", ""}, {"https_proxy", "http://l:1"}}, "https", "http://l:1", ""},
        ProxyCase{"empty everywhere", {{"HTTPS_PROXY", ""}, {"ALL_PROXY", ""}}, "https", "", ""},
        ProxyCase{"no_proxy upper first", {{"NO_PROXY", "a.example"}, {"no_proxy", "b.example"}}, "https", "", "a.example"},
        ProxyCase{"no_proxy lower", {{"https_proxy", "http://p:1"}, {"no_proxy", "b.example"}}, "https", "http://p:1", "b.example"},
        ProxyCase{"REQUEST_METHOD disables all",
                  {{"REQUEST_METHOD", "GET"}, {"HTTPS_PROXY", "http://p:1"}, {"ALL_PROXY", "http://a:1"}, {"NO_PROXY", "x"}},
                  "https", "", ""},
        ProxyCase{"REQUEST_METHOD disables http too", {{"REQUEST_METHOD", "POST"}, {"http_proxy", "http://h:1"}}, "http", "", ""},
        ProxyCase{"empty REQUEST_METHOD is unset", {{"REQUEST_METHOD", ""}, {"HTTPS_PROXY", "http://p:1"}}, "https",
                  "http://p:1", ""}),
    proxy_case_name);

}  // namespace
