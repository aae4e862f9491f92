// A WebDriver session drives the main view when automation is allowed.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include <curl/curl.h>
#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A free loopback port (the driver binds it right after).
int free_port() {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port is still zero from the braces above, which asks the kernel to pick a free one.
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  // Reads back the port the kernel chose, in network byte order.
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  close(fd);
  return ntohs(addr.sin_port);
}

// A status of 0 means the transfer itself failed, so no HTTP answer can be confused with it.
struct Response {
  long status = 0;
  json body;
};

// One request to the driver on 127.0.0.1.
Response request(const std::string& method, const std::string& url, const std::string& body = {}) {
  std::string received;
  CURL* curl = curl_easy_init();
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
  // Ignores proxy settings from the environment, which could otherwise divert loopback requests.
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  // curl keeps only the pointer, so the body must live until the transfer is done. Setting it
  // would imply POST, but the custom method above decides the word that is sent.
  if (!body.empty()) curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
  // The plus sign turns the lambda into a plain function pointer, which a variadic call needs.
  // Returning less than the size received would make curl abort the transfer.
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, +[](char* p, size_t s, size_t n, void* out) {
    static_cast<std::string*>(out)->append(p, s * n);
    return s * n;
  });
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &received);
  Response r;
  if (curl_easy_perform(curl) == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &r.status);
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  // With exceptions off, text that is not JSON, including the empty text after a failed
  // connection, becomes a discarded value instead of a throw.
  r.body = json::parse(received, nullptr, false);
  return r;
}

TEST(Automation, AWebDriverSessionRunsAScriptInTheMainView) {
  if (access("/usr/bin/WebKitWebDriver", X_OK) != 0) GTEST_SKIP() << "WebKitWebDriver is not installed";
  // A writable array, because mkdtemp replaces the X characters in place.
  char tmpl[] = "/tmp/zarvo-automation-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  fs::path dir = tmpl;
  int port = free_port();
  pid_t driver = fork();
  if (driver == 0) {
    // Set in the child only, so the test process keeps its own environment while the driver, and
    // the app it launches, inherit these values.
    setenv("ZARVO_WEBVIEW_AUTOMATION", "true", 1);
    setenv("ZARVO_TEST_MODE", "automation", 1);
    setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    std::string port_arg = "--port=" + std::to_string(port);
    execl("/usr/bin/WebKitWebDriver", "WebKitWebDriver", port_arg.c_str(), "--host=127.0.0.1", nullptr);
    // Reached only when exec fails. Leaving with _exit avoids running the parent's exit handlers
    // in the child.
    _exit(127);
  }
  std::string base = "http://127.0.0.1:" + std::to_string(port);
  bool up = false;
  // The driver needs time to bind its port, so refused connections are expected at first. The
  // pauses add up to at most 200 times 25 ms, or 5 seconds, besides the time of the requests.
  for (int i = 0; i < 200 && !up; ++i) {
    up = request("GET", base + "/status").status == 200;
    if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  ASSERT_TRUE(up);
  json caps = {{"capabilities",
                {{"alwaysMatch", {{"webkitgtk:browserOptions", {{"binary", RUNTIME_TEST_APP}, {"args", json::array()}}}}}}}};
  Response session = request("POST", base + "/session", caps.dump());
  // From here on failures are recorded without returning, so the driver is still stopped and the
  // directory removed below.
  EXPECT_EQ(session.status, 200) << session.body.dump();
  std::string id = session.body.value("/value/sessionId"_json_pointer, std::string());
  EXPECT_FALSE(id.empty()) << session.body.dump();
  if (!id.empty()) {
    // The title and the protocol come back joined by a bar, so one string shows both that the
    // script ran and which page it ran in.
    json script = {{"script", "return document.title + '|' + location.protocol"}, {"args", json::array()}};
    Response result = request("POST", base + "/session/" + id + "/execute/sync", script.dump());
    EXPECT_EQ(result.status, 200);
    EXPECT_EQ(result.body.value("value", std::string()), "runtime|data:");
    // Ends the session while the driver can still answer, before it is told to stop.
    request("DELETE", base + "/session/" + id);
  }
  kill(driver, SIGTERM);
  // Reaps the driver, so it no longer runs when the directory is deleted.
  waitpid(driver, nullptr, 0);
  fs::remove_all(dir);
}

}  // namespace
