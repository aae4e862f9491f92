/*
 * Runs the update check and the download against a local HTTPS server and compares offers, error
 * texts and the requests that arrived. The certificates, two signing keys and the root directory
 * are made once for the suite, while each test gets its own directory and server, so routes and
 * logs start empty. A test sets the routes, builds a checker whose environment trusts the test CA,
 * and calls check_for_update or download_update. Where it matters that an endpoint was not asked,
 * the server's request log is the evidence.
 */
#include "updater/update_checker.hpp"

#include <map>

#include <gtest/gtest.h>

#include "test_support.hpp"
#include "updater/update_download.hpp"

namespace {

using namespace zarvo;
using namespace zarvo_test;
using nlohmann::json;

// Suite-wide objects are static pointers because gtest's suite hooks are static and run outside
// any fixture object. server_ belongs to the fixture object, so its process ends after each test,
// before the shared directory is deleted.
class UpdateCheck : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir();
    // Writes its files into dir_, so dir_ must exist first and is deleted last.
    tls_ = new TestTls(dir_->path());
    key_ = new MinisignKey();
    other_key_ = new MinisignKey();
  }
  static void TearDownTestSuite() {
    delete other_key_;
    delete key_;
    delete tls_;
    delete dir_;
  }
  void SetUp() override {
    // The counter is static and keeps rising over the suite, giving case1, case2 and so on, so no
    // test meets another's route table or log.
    case_dir_ = dir_->path() / ("case" + std::to_string(++case_));
    fs::create_directories(case_dir_ / "a");
    // Room for a second server: two in one directory would overwrite each other's routes.json and
    // requests.log.
    fs::create_directories(case_dir_ / "b");
    server_ = std::make_unique<LoopbackServer>(case_dir_ / "a", tls_);
  }

  UpdateChecker checker(std::vector<std::string> endpoints, const char* version = "0.1.1") {
    UpdaterSettings settings;
    for (const auto& e : endpoints) settings.endpoints.push_back(parse_absolute_url(e).value());
    settings.pubkey = key_->pubkey_base64();
    // With an AppImage path given, the executable's path is not consulted, so an error can stand
    // in its place.
    auto c = make_update_checker(settings, SemVer::parse(version).value(), std::string("/opt/Ferrowind.AppImage"),
                                 std::unexpected(std::string("unused")));
    EXPECT_TRUE(c);
    // This lookup holds a single variable, so the check trusts the test CA and sees none of the
    // variables set where the tests run.
    c->env = env_lookup({{"SSL_CERT_FILE", tls_->ca_cert.string()}});
    return *c;
  }
  void serve_manifest(const json& manifest, int status = 200) {
    // Replaces the whole route table, so paths set earlier are gone.
    server_->set_routes({{"/latest.json", {{"status", status}, {"body", manifest.dump()}}}});
  }
  // Uses the plain linux-x86_64 key, which an AppImage checker reaches as its fallback. "SIG" is
  // no real signature; the check passes it on, and only the download verifies one.
  json manifest(const char* version) const {
    return {{"version", version},
            {"platforms", {{"linux-x86_64", {{"url", "https://dl.example/x.AppImage"}, {"signature", "SIG"}}}}}};
  }

  static TempDir* dir_;
  static TestTls* tls_;
  static MinisignKey* key_;
  static MinisignKey* other_key_;
  static int case_;
  fs::path case_dir_;
  std::unique_ptr<LoopbackServer> server_;
};

TempDir* UpdateCheck::dir_ = nullptr;
TestTls* UpdateCheck::tls_ = nullptr;
MinisignKey* UpdateCheck::key_ = nullptr;
MinisignKey* UpdateCheck::other_key_ = nullptr;
int UpdateCheck::case_ = 0;

TEST_F(UpdateCheck, CheckerNeedsEndpointsAndAPath) {
  UpdaterSettings none;
  // A usable path is given here, so the missing endpoints are the only thing to complain about.
  auto empty = make_update_checker(none, SemVer{}, std::nullopt, std::string("/x"));
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().message, "Updater does not have any endpoints set.");
  UpdaterSettings one;
  one.endpoints.push_back(parse_absolute_url("https://a.example/").value());
  auto no_path = make_update_checker(one, SemVer{}, std::nullopt, std::unexpected(std::string("No such file")));
  ASSERT_FALSE(no_path);
  EXPECT_EQ(no_path.error().message, "No such file");
  // Without an AppImage path the executable's own path is taken, and the package kind is still
  // appimage.
  auto from_exe = make_update_checker(one, SemVer{}, std::nullopt, std::string("/usr/bin/ferrowind"));
  ASSERT_TRUE(from_exe);
  EXPECT_EQ(from_exe->install_path, "/usr/bin/ferrowind");
  EXPECT_EQ(from_exe->package_kind, PackageKind::appimage);
}

// Offers are compared with the installed 0.1.1. Build metadata counts here, although SemVer
// precedence ignores it: 0.1.1+1 is offered. 0.1.1-rc.1 comes before 0.1.1 and is not, and the v
// of v0.2.0 is dropped before comparing.
TEST_F(UpdateCheck, VersionDecidesTheOffer) {
  struct Case {
    const char* offered;
    bool offer;
  } cases[] = {{"0.1.1", false}, {"0.1.1+1", true}, {"0.1.1+a", true}, {"0.1.1-rc.1", false},
               {"0.1.2", true},  {"v0.2.0", true},  {"0.1.0", false}};
  for (const auto& c : cases) {
    serve_manifest(manifest(c.offered));
    auto r = check_for_update(checker({server_->url("/latest.json")}));
    // A release that is not newer is still a successful check: r holds an empty optional, not an
    // error.
    ASSERT_TRUE(r) << c.offered << ": " << r.error().message;
    EXPECT_EQ(r->has_value(), c.offer) << c.offered;
  }
  auto log = server_->requests();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log[0]["headers"]["accept"], "application/json");
  EXPECT_EQ(log[0]["headers"]["user-agent"], "zarvo-plugin-updater/2.10.1");
}

// Uses the form without platforms, where url and signature sit at the top level. The version loses
// its v, while pub_date keeps its text and offset, and manifest_json keeps the whole document, v
// included.
TEST_F(UpdateCheck, CandidateCarriesTheManifestAndSettings) {
  json m = {{"version", "v0.2.0"}, {"notes", "fixes"}, {"pub_date", "2026-02-01T10:00:00+01:00"},
            {"url", "https://dl.example/Ferrowind.AppImage"}, {"signature", "SIG"}};
  serve_manifest(m);
  auto r = check_for_update(checker({server_->url("/latest.json")}));
  // Two layers have to hold: the check succeeded, and it found an offer.
  ASSERT_TRUE(r && *r) << (r ? "no update" : r.error().message);
  const auto& c = **r;
  EXPECT_EQ(c.version, "0.2.0");
  EXPECT_EQ(c.current_version, "0.1.1");
  EXPECT_EQ(c.notes, "fixes");
  EXPECT_EQ(c.pub_date, "2026-02-01T10:00:00+01:00");
  EXPECT_EQ(c.download_url.text, "https://dl.example/Ferrowind.AppImage");
  EXPECT_EQ(c.signature, "SIG");
  EXPECT_EQ(c.manifest_json, m);
  EXPECT_EQ(c.pubkey, key_->pubkey_base64());
  EXPECT_TRUE(c.request_headers.empty());
  EXPECT_EQ(c.install_path, "/opt/Ferrowind.AppImage");
}

TEST_F(UpdateCheck, EndpointOutcomes) {
  LoopbackServer second(case_dir_ / "b", tls_);
  second.set_routes({{"/latest.json", {{"status", 200}, {"body", manifest("0.2.0").dump()}}}});
  // Relies on nothing listening on port 9 of the loopback address, so that connecting fails.
  const std::string unreachable = "https://127.0.0.1:9/latest.json";

  // 204: no update, and the next endpoint is not asked.
  server_->set_routes({{"/latest.json", {{"status", 204}}}});
  auto none = check_for_update(checker({server_->url("/latest.json"), second.url("/latest.json")}));
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->has_value());
  EXPECT_TRUE(second.requests().empty());

  // 404 alone: no valid release.
  server_->set_routes({{"/latest.json", {{"status", 404}}}});
  auto missing = check_for_update(checker({server_->url("/latest.json")}));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, "Could not fetch a valid release JSON from the remote");

  // 404, then a good endpoint: its offer.
  auto next = check_for_update(checker({server_->url("/latest.json"), second.url("/latest.json")}));
  ASSERT_TRUE(next && *next);
  EXPECT_EQ((*next)->version, "0.2.0");

  // Unreachable, then 404: the connection error.
  auto conn = check_for_update(checker({unreachable, server_->url("/latest.json")}));
  ASSERT_FALSE(conn);
  // The later 404 does not replace the connection error. Only the start is compared, because the
  // rest depends on how the connection failed.
  EXPECT_TRUE(conn.error().message.starts_with("error sending request for url (" + unreachable + ")"))
      << conn.error().message;

  // Not JSON: ends at once, the next endpoint is not tried.
  auto asked = second.requests().size();
  server_->set_routes({{"/latest.json", {{"status", 200}, {"body", "<html>"}}}});
  auto not_json = check_for_update(checker({server_->url("/latest.json"), second.url("/latest.json")}));
  ASSERT_FALSE(not_json);
  EXPECT_TRUE(not_json.error().message.starts_with("error decoding response body")) << not_json.error().message;
  // Compared with a count taken beforehand, not with zero, since the 404 case above already
  // reached this server.
  EXPECT_EQ(second.requests().size(), asked);

  // A body that breaks off after a success head ends the check at once too.
  asked = second.requests().size();
  server_->set_routes({{"/latest.json", {{"status", 200}, {"body", manifest("0.3.0").dump()}, {"cut", 10}}}});
  auto cut = check_for_update(checker({server_->url("/latest.json"), second.url("/latest.json")}));
  ASSERT_FALSE(cut);
  // A broken body is reported in the same words as a failed connection, under the URL of the
  // endpoint that broke off.
  EXPECT_TRUE(cut.error().message.starts_with("error sending request for url (" + server_->url("/latest.json") + ")"))
      << cut.error().message;
  EXPECT_EQ(second.requests().size(), asked);

  // A failure status's body is not read: one that breaks off is still just
  // a 404.
  server_->set_routes({{"/latest.json", {{"status", 404}, {"body", std::string(3000, 'x')}, {"cut", 10}}}});
  auto cut_missing = check_for_update(checker({server_->url("/latest.json")}));
  ASSERT_FALSE(cut_missing);
  EXPECT_EQ(cut_missing.error().message, "Could not fetch a valid release JSON from the remote");

  // A JSON object that is no manifest: its error once every endpoint was tried.
  server_->set_routes({{"/latest.json", {{"status", 200}, {"body", "{}"}}}});
  auto invalid = check_for_update(checker({server_->url("/latest.json")}));
  ASSERT_FALSE(invalid);
  EXPECT_EQ(invalid.error().message, "missing field `version`");
  // Unlike text that is not JSON, a JSON object lacking the fields lets the check go on, and the
  // second endpoint's offer wins over the first one's error.
  auto recovered = check_for_update(checker({server_->url("/latest.json"), second.url("/latest.json")}));
  ASSERT_TRUE(recovered && *recovered);
}

// The offered 0.0.1 is older than 0.1.1, so comparing versions first would end in "no update". The
// error shows that the missing platform entry is noticed before that.
TEST_F(UpdateCheck, PlatformEntryIsLookedUpBeforeTheVersion) {
  serve_manifest({{"version", "0.0.1"},
                  {"platforms", {{"darwin-aarch64", {{"url", "https://dl.example/x"}, {"signature", "S"}}}}}});
  auto r = check_for_update(checker({server_->url("/latest.json")}));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message,
            "None of the fallback platforms `[\"linux-x86_64-appimage\", \"linux-x86_64\"]` were found in the "
            "response `platforms` object");
}

TEST_F(UpdateCheck, EndpointPlaceholdersReachTheServer) {
  server_->set_routes({{"*", {{"status", 204}}}});
  auto base = server_->url("");
  // Placeholders are filled in both path and query. The plus sign of 1.0.0+b.5 has to arrive as
  // %2B, since a bare plus in a URL may be read as a space.
  ASSERT_TRUE(check_for_update(checker({base + "/u/{{target}}/{{arch}}/{{current_version}}?k={{bundle_type}}"}, "1.0.0+b.5")));
  auto log = server_->requests();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0]["path"], "/u/linux/x86_64/1.0.0%2Bb.5?k=appimage");
}

TEST_F(UpdateCheck, DownloadVerifiesTheWholeBody) {
  // The body is 300011 bytes long, with its distinctive text at the very end, so a shortened
  // download would not compare equal.
  const auto package = bytes_of(std::string(300000, 'p') + "new release");
  write_file(case_dir_ / "package.bin", package);
  server_->set_routes({{"/pkg", {{"status", 200}, {"body_file", (case_dir_ / "package.bin").string()}}},
                       {"/gone", {{"status", 404}}},
                       {"/odd", {{"status", 599}}}});
  UpdateCandidate candidate;
  candidate.download_url = parse_absolute_url(server_->url("/pkg")).value();
  candidate.pubkey = key_->pubkey_base64();
  // Only the environment of this checker is used; nothing is requested from /x.
  auto env = checker({server_->url("/x")}).env;

  // Signatures in minisign's legacy format must verify as well as those in its current one.
  for (bool legacy : {false, true}) {
    candidate.signature = key_->sign(package, legacy);
    auto ok = download_update(candidate, nullptr, env);
    ASSERT_TRUE(ok) << ok.error().message;
    // The form with four iterators also compares lengths, so a matching prefix is not enough.
    EXPECT_TRUE(std::equal(ok->bytes().begin(), ok->bytes().end(), package.begin(), package.end()));
  }
  EXPECT_EQ(server_->requests().back()["headers"]["accept"], "application/octet-stream");

  // The signature is sound but carries another key's id, which is reported apart from a signature
  // that does not match the data.
  candidate.signature = other_key_->sign(package);
  auto other = download_update(candidate, nullptr, env);
  ASSERT_FALSE(other);
  EXPECT_EQ(other.error().message, "The signature was created with a different key than the one provided");

  auto flipped = package;
  // Turns one 'p' (0x70) into 'P' (0x50). The changed copy is what gets signed while the server
  // still sends the unchanged package, so the key fits and the content does not.
  flipped[1000] ^= 0x20;
  candidate.signature = key_->sign(flipped);
  auto bad = download_update(candidate, nullptr, env);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message, "The signature verification failed");

  // The candidate still has the mismatched signature from above, yet the status is what gets
  // reported: a failed request ends before verification.
  candidate.download_url = parse_absolute_url(server_->url("/gone")).value();
  auto gone = download_update(candidate, nullptr, env);
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().message, "`Download request failed with status: 404 Not Found`");
  // 599 has no registered reason phrase, so the message carries a placeholder in its place.
  candidate.download_url = parse_absolute_url(server_->url("/odd")).value();
  auto odd = download_update(candidate, nullptr, env);
  ASSERT_FALSE(odd);
  EXPECT_EQ(odd.error().message, "`Download request failed with status: 599 <unknown status code>`");
}

}  // namespace
