#include "updater/http_client.hpp"

#include <chrono>
#include <future>
#include <map>
#include <optional>
#include <thread>

#include <poll.h>

#include <curl/curl.h>
#include <gtest/gtest.h>

#include "test_support.hpp"

namespace {

using namespace zarvo;
using namespace zarvo_test;
using nlohmann::json;

class HttpClient : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir();
    tls_ = new TestTls(dir_->path());
  }
  // The certificates were created inside the directory, so their owner goes first and the
  // directory last.
  static void TearDownTestSuite() {
    delete tls_;
    delete dir_;
  }
  void SetUp() override {
    // The counter is raised here and only read on the next line, so both name the same directory,
    // case1 for the first test.
    fs::create_directories(dir_->path() / ("case" + std::to_string(++case_)));
    case_dir_ = dir_->path() / ("case" + std::to_string(case_));
    server_ = std::make_unique<LoopbackServer>(case_dir_, tls_);
  }

  HttpRequest request(const std::string& path, std::map<std::string, std::string> env = {}) {
    // emplace leaves an entry that is already present, which is how a test can supply a different
    // certificate file.
    env.emplace("SSL_CERT_FILE", tls_->ca_cert.string());
    HttpRequest r;
    r.url = server_->url(path);
    r.headers = with_accept({}, "application/json");
    r.env = env_lookup(env);
    return r;
  }

  // A route that sends its head and 1 KiB of its body, then pauses far
  // longer than any test; the request can be ended through `stop`.
  HttpRequest stalled(const std::string& path, int status, const std::shared_ptr<TransferStop>& stop) {
    server_->set_routes({{path, {{"status", status}, {"body", std::string(4096, 's')}, {"slow", 120}}}});
    auto r = request(path);
    r.abort = stop;
    return r;
  }

  static std::string text(const HttpResponse& r) { return {r.body.bytes().begin(), r.body.bytes().end()}; }

  static TempDir* dir_;
  static TestTls* tls_;
  static int case_;
  fs::path case_dir_;
  std::unique_ptr<LoopbackServer> server_;
};

TempDir* HttpClient::dir_ = nullptr;
TestTls* HttpClient::tls_ = nullptr;
int HttpClient::case_ = 0;

TEST_F(HttpClient, GetsOverVerifiedTlsWithHeaders) {
  server_->set_routes({{"/latest.json", {{"status", 200}, {"body", "{\"version\":\"1.0.0\"}"}}}});
  auto r = http_get(request("/latest.json"));
  ASSERT_TRUE(r) << r.error().error.message;
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(text(*r), "{\"version\":\"1.0.0\"}");
  auto log = server_->requests();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0]["version"], "HTTP/1.1");
  EXPECT_EQ(log[0]["headers"]["accept"], "application/json");
  EXPECT_EQ(log[0]["headers"]["user-agent"], "zarvo-plugin-updater/2.10.1");
}

TEST_F(HttpClient, StatusesOutsideSuccessKeepNoBody) {
  server_->set_routes({{"/none", {{"status", 204}}}, {"/missing", {{"status", 404}, {"body", "not here"}}}});
  auto none = http_get(request("/none"));
  ASSERT_TRUE(none) << none.error().error.message;
  EXPECT_EQ(none->status, 204);
  auto missing = http_get(request("/missing"));
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);
  EXPECT_EQ(missing->body.size(), 0u);
}

// Only a success waits for its body: a failure status whose body never ends
// is answered once its head is in.
TEST_F(HttpClient, AFailureStatusDoesNotWaitForItsBody) {
  auto stop = std::make_shared<TransferStop>();
  auto req = stalled("/stalled", 404, stop);
  std::promise<std::expected<HttpResponse, HttpFailure>> answered;
  auto result = answered.get_future();
  std::thread transfer([&] { answered.set_value(http_get(req)); });
  // Bounded only so that a request that waits for the body cannot hang the
  // test: it is stopped and fails.
  if (result.wait_for(std::chrono::seconds(30)) != std::future_status::ready) stop->stop_and_wait(std::chrono::seconds(60));
  transfer.join();
  auto r = result.get();
  ASSERT_TRUE(r) << r.error().error.message;
  EXPECT_EQ(r->status, 404);
  EXPECT_EQ(r->body.size(), 0u);
}

// A success head and then a body that breaks off is not "no response".
TEST_F(HttpClient, ASuccessBodyThatBreaksOffIsUnreadable) {
  server_->set_routes({{"/cut", {{"status", 200}, {"body", std::string(3000, 'c')}, {"cut", 100}}},
                       {"/cut404", {{"status", 404}, {"body", std::string(3000, 'c')}, {"cut", 100}}}});
  auto r = http_get(request("/cut"));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, HttpFailure::Kind::body_unreadable);
  EXPECT_TRUE(r.error().error.message.starts_with("error sending request for url (" + server_->url("/cut") + "): "))
      << r.error().error.message;
  auto missing = http_get(request("/cut404"));
  ASSERT_TRUE(missing) << missing.error().error.message;
  EXPECT_EQ(missing->status, 404);
  // Nobody listening any more: no response at all.
  auto gone = request("/x");
  server_.reset();
  auto refused = http_get(gone);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, HttpFailure::Kind::no_response);
}

TEST_F(HttpClient, FollowsTenRedirectsButNotEleven) {
  json routes = {{"/r11", {{"status", 200}, {"body", "end"}}}};
  for (int i = 0; i <= 10; ++i)
    routes["/r" + std::to_string(i)] = {{"status", i % 2 ? 302 : 307}, {"headers", {{"Location", "/r" + std::to_string(i + 1)}}}};
  server_->set_routes(routes);
  auto ten = http_get(request("/r1"));
  ASSERT_TRUE(ten) << ten.error().error.message;
  EXPECT_EQ(text(*ten), "end");
  auto eleven = http_get(request("/r0"));
  ASSERT_FALSE(eleven);
  EXPECT_NE(eleven.error().error.message.find("too many redirects"), std::string::npos) << eleven.error().error.message;
}

TEST_F(HttpClient, RedirectToAnotherProtocolIsRefused) {
  server_->set_routes({{"/file", {{"status", 302}, {"headers", {{"Location", "file:///etc/hostname"}}}}},
                       {"/ftp", {{"status", 301}, {"headers", {{"Location", "ftp://127.0.0.1/x"}}}}}});
  for (const char* path : {"/file", "/ftp"}) {
    auto r = http_get(request(path));
    ASSERT_FALSE(r) << path;
    EXPECT_NE(r.error().error.message.find("not allowed"), std::string::npos) << r.error().error.message;
  }
}

TEST_F(HttpClient, UntrustedCertificateFails) {
  server_->set_routes({{"/x", {{"status", 200}, {"body", "x"}}}});
  // A caller-given SSL_CERT_FILE wins over the test CA.
  auto refused = http_get(request("/x", {{"SSL_CERT_FILE", tls_->other_ca_cert.string()}}));
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().error.message.find("error sending request for url"), std::string::npos);
  EXPECT_EQ(server_->requests().size(), 0u);
}

TEST_F(HttpClient, BodyOverTheLimitIsRefused) {
  server_->set_routes({{"/big", {{"status", 200}, {"body", std::string(5000, 'b')}}}});
  auto req = request("/big");
  req.max_body = 4096;
  auto r = http_get(req);
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().error.message.find("larger than the limit of 4096 bytes"), std::string::npos) << r.error().error.message;
  req.max_body = 5000;
  EXPECT_TRUE(http_get(req));
}

TEST_F(HttpClient, StopEndsATransferUnderWayAndWaitsUntilItHasLeftLibcurl) {
  auto stop = std::make_shared<TransferStop>();
  auto req = stalled("/held", 200, stop);
  std::optional<std::expected<HttpResponse, HttpFailure>> result;
  std::thread transfer([&] { result = http_get(req); });
  for (int i = 0; i < 2000 && server_->requests().empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(server_->requests().size(), 1u);
  // Bounded only so that a broken stop cannot hang the test.
  EXPECT_TRUE(stop->stop_and_wait(std::chrono::seconds(60)));
  transfer.join();
  ASSERT_TRUE(result.has_value());
  ASSERT_FALSE(*result);
  EXPECT_EQ(result->error().error.message,
            "error sending request for url (" + server_->url("/held") + "): the transfer was stopped at the end of the run");
  // After the stop no transfer starts: the server sees nothing more.
  auto late = http_get(req);
  ASSERT_FALSE(late);
  EXPECT_NE(late.error().error.message.find("stopped at the end of the run"), std::string::npos);
  EXPECT_EQ(server_->requests().size(), 1u);
}

TEST(TransferStop, WaitsForEveryTransferInsideUpToItsLimit) {
  TransferStop stop;
  EXPECT_FALSE(stop.requested());
  {
    // The returned object stands for a transfer in progress and counts as inside until it is
    // destroyed at the end of this block.
    auto inside = stop.enter();
    ASSERT_TRUE(inside);
    // Still inside: the wait gives up at its limit and says so.
    EXPECT_FALSE(stop.stop_and_wait(std::chrono::milliseconds(20)));
    EXPECT_TRUE(stop.requested());
    // A timed-out wait does not withdraw the stop, so newcomers are turned away from then on.
    EXPECT_FALSE(stop.enter());
    // The poll of a transfer inside wakes up.
    pollfd wake{stop.wake_fd(), POLLIN, 0};
    // A timeout of 0 makes poll answer at once, so 1 means that the descriptor is already
    // readable.
    EXPECT_EQ(poll(&wake, 1, 0), 1);
  }
  // The block has ended and nobody is inside, so even a limit of zero is enough. Asking a second
  // time is allowed.
  EXPECT_TRUE(stop.stop_and_wait(std::chrono::milliseconds(0)));
}

TEST_F(HttpClient, ProxyFromTheEnvironment) {
  // A plain-http server acts as the proxy: it sees the absolute target URL.
  fs::create_directories(case_dir_ / "proxy");
  LoopbackServer plain(case_dir_ / "proxy", nullptr);
  plain.set_routes({{"*", {{"status", 200}, {"body", "via proxy"}}}});
  const std::string target = "http://127.0.0.1:9/through";
  const std::string proxy_url = "http://127.0.0.1:" + std::to_string(plain.port());
  struct Case {
    std::map<std::string, std::string> env;
    bool via_proxy;
  } cases[] = {
      {{{"http_proxy", proxy_url}}, true},
      {{{"HTTP_PROXY", proxy_url}}, true},
      {{{"ALL_PROXY", proxy_url}}, true},
      {{{"HTTPS_PROXY", proxy_url}}, false},
      {{{"http_proxy", proxy_url}, {"NO_PROXY", "127.0.0.1"}}, false},
      {{{"http_proxy", proxy_url}, {"REQUEST_METHOD", "GET"}}, false},
  };
  for (const auto& c : cases) {
    HttpRequest req;
    req.url = target;
    req.env = env_lookup(c.env);
    auto before = plain.requests().size();
    auto r = http_get(req);
    if (c.via_proxy) {
      ASSERT_TRUE(r) << r.error().error.message;
      EXPECT_EQ(text(*r), "via proxy");
      ASSERT_EQ(plain.requests().size(), before + 1);
      EXPECT_EQ(plain.requests().back()["path"], target);
    } else {
      // Direct to port 9 on loopback: refused.
      EXPECT_FALSE(r);
      EXPECT_EQ(plain.requests().size(), before);
    }
  }
}

// libcurl refuses a connect limit it cannot hold and keeps its own 300 s.
TEST(HttpConnectLimit, AcceptedByLibcurlAndOverThreeWeeks) {
  CURL* easy = curl_easy_init();
  ASSERT_NE(easy, nullptr);
  // curl_easy_setopt takes its value through variable arguments and reads a long here, so the
  // constant has to have that type.
  EXPECT_EQ(curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, updater_connect_limit_seconds), CURLE_OK);
  curl_easy_cleanup(easy);
  // Three weeks are 21 * 24 * 3600 = 1,814,400 seconds.
  EXPECT_GT(updater_connect_limit_seconds, 21L * 24 * 3600);
}

TEST(HttpReason, Phrases) {
  EXPECT_EQ(reason_phrase(404), "Not Found");
  EXPECT_EQ(reason_phrase(200), "OK");
  EXPECT_EQ(reason_phrase(599), "<unknown status code>");
  // The name is compared without regard to case: the caller's "accept" is kept and no second
  // header is added.
  auto h = with_accept({{"accept", "text/plain"}}, "application/json");
  EXPECT_EQ(h.size(), 1u);
  EXPECT_EQ(with_accept({}, "application/json"), (HeaderList{{"Accept", "application/json"}}));
}

}  // namespace
