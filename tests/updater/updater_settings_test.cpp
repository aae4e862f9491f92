#include "updater/updater_settings.hpp"

#include <string_view>

#include <gtest/gtest.h>

namespace {

using nlohmann::json;
using zarvo::parse_updater_settings;

TEST(UpdaterSettings, ReadsEndpointsAndKey) {
  // The inner braces make an array of one string. The host comes back in lower case.
  auto s = parse_updater_settings(json{{"endpoints", {"https://Example.COM/downloads/latest.json"}}, {"pubkey", "KEY"}});
  ASSERT_TRUE(s) << s.error().message;
  ASSERT_EQ(s->endpoints.size(), 1u);
  EXPECT_EQ(s->endpoints[0].text, "https://example.com/downloads/latest.json");
  EXPECT_EQ(s->pubkey, "KEY");
  EXPECT_FALSE(s->dangerous_insecure_transport_protocol);
}

TEST(UpdaterSettings, RefusesNonHttpsEndpoint) {
  for (const char* url : {"http://example.com/latest.json", "ftp://example.com/x", "wss://example.com/x"}) {
    // The acceptable endpoint stands first, so the test fails if only the first entry is checked.
    // wss is refused too: the rule asks for https, not just for encryption.
    auto s = parse_updater_settings(json{{"endpoints", {"https://ok.example/", url}}, {"pubkey", "K"}});
    ASSERT_FALSE(s) << url;
    EXPECT_EQ(s.error().message, "The configured updater endpoint must use a secure protocol like `https`.");
  }
}

TEST(UpdaterSettings, InsecureOptionAdmitsHttpInEitherSpelling) {
  // Both spellings name one field. Either alone admits http, and the two together are a duplicate,
  // reported under the camel-case name.
  for (const char* key : {"dangerousInsecureTransportProtocol", "dangerous-insecure-transport-protocol"}) {
    auto s = parse_updater_settings(json{{"endpoints", {"http://127.0.0.1:8080/x"}}, {"pubkey", "K"}, {key, true}});
    ASSERT_TRUE(s) << key;
    EXPECT_TRUE(s->dangerous_insecure_transport_protocol);
  }
  auto both = parse_updater_settings(json{{"endpoints", json::array()}, {"pubkey", "K"},
                                          {"dangerousInsecureTransportProtocol", true},
                                          {"dangerous-insecure-transport-protocol", true}});
  ASSERT_FALSE(both);
  EXPECT_EQ(both.error().message, "duplicate field `dangerousInsecureTransportProtocol`");
}

TEST(UpdaterSettings, MalformedValues) {
  struct Case {
    json value;
    const char* text;
  } cases[] = {
      {json{{"endpoints", {"https://a.example/"}}}, "missing field `pubkey`"},
      {json{{"endpoints", "https://a.example/"}, {"pubkey", "K"}}, "invalid type: string, expected a sequence"},
      {json{{"endpoints", {1}}, {"pubkey", "K"}}, "invalid type: number, expected a string"},
      {json{{"pubkey", 5}}, "invalid type: number, expected a string"},
      {json::array(), "invalid type: sequence, expected struct Config"},
      {json{{"endpoints", {"not a url"}}, {"pubkey", "K"}}, "relative URL without a base"},
      {json{{"endpoints", {"https:///path"}}, {"pubkey", "K"}}, "empty host"},
  };
  for (const auto& c : cases) {
    auto s = parse_updater_settings(c.value);
    ASSERT_FALSE(s) << c.value.dump();
    EXPECT_EQ(s.error().message, c.text) << c.value.dump();
  }
}

TEST(UpdaterSettings, NullMeansNoEndpoints) {
  // Null stands for no configuration at all and is accepted, unlike the empty array above, which
  // is a type error.
  auto s = parse_updater_settings(nullptr);
  ASSERT_TRUE(s);
  EXPECT_TRUE(s->endpoints.empty());
}

TEST(AbsoluteUrlText, WrittenForm) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"https://a.example/x/{{current_version}}?v={{target}}", "https://a.example/x/%7B%7Bcurrent_version%7D%7D?v={{target}}"},
      {"HTTPS://A.Example:8443", "https://a.example:8443/"},
      {"https://a.example/a b#f g", "https://a.example/a%20b#f%20g"},
      {"  https://a.example/ä  ", "https://a.example/%C3%A4"},
      // Only the host is case-insensitive.
      {"https://User:PassWord@A.Example:8443/P", "https://User:PassWord@a.example:8443/P"},
  };
  for (const auto& c : cases) {
    auto u = zarvo::parse_absolute_url(c.in);
    ASSERT_TRUE(u) << c.in << ": " << u.error().message;
    EXPECT_EQ(u->text, c.out);
  }
}

// libcurl reads a URL only up to a NUL: the text and the request would differ.
TEST(AbsoluteUrlText, ControlCharactersAnywhereAreRefused) {
  using namespace std::string_view_literals;
  constexpr std::string_view refused[] = {
      "https://a.example\0.evil.example/"sv, "https://a.example/x\0y"sv, "https://u\0@a.example/"sv,
      "\x01https://a.example/"sv,           "https://a.example/\x1f"sv, "https://a.\texample/"sv,
      "https://a.example/\n"sv,             "https://a.example/\r"sv,   "https://a.example/\x7f"sv,
  };
  for (std::string_view text : refused) {
    auto u = zarvo::parse_absolute_url(text);
    ASSERT_FALSE(u) << u->text;
    EXPECT_EQ(u.error().message, "URL contains a control character");
  }
}

}  // namespace
