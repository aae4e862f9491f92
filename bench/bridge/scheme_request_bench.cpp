// The shell's own work for one call on the scheme carrier, without the web
// engine: reading a request as the transport sends it, classifying the
// caller, and turning a reply into the HTTP answer.
#include <benchmark/benchmark.h>

#include "bridge/admit_call.hpp"
#include "bridge/scheme_request.hpp"

namespace {

using namespace zarvo;

SchemeRequest transport_request() {
  SchemeRequest request;
  request.method = "POST";
  // The command sits in the path percent-encoded: "%3A" is ":" and "%7C" is "|", so it stands for
  // "plugin:bench|ping".
  request.uri = "ipc://localhost/plugin%3Abench%7Cping";
  request.headers = {{"Origin", "zarvo://localhost"},
                     {"Content-Type", "application/json"},
                     {"Zarvo-Callback", "3735928559"},
                     {"Zarvo-Error", "4027431614"},
                     {"Zarvo-Invoke-Key", "rq6Zk0L{vK:x5^s>1!Dv"},
                     {"Accept", "*/*"},
                     {"User-Agent", "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko)"},
                     {"Referer", "zarvo://localhost/index.html"}};
  std::string_view body = R"({"i":1234})";
  request.body.assign(body.begin(), body.end());
  return request;
}

void read_transport_call(benchmark::State& state) {
  // Built once ahead of the loop, so filling in the headers and body stays out of the figure.
  const SchemeRequest request = transport_request();
  for (auto _ : state) {
    auto reading = read_scheme_request(request, true);
    benchmark::DoNotOptimize(reading);
  }
}
BENCHMARK(read_transport_call);

void classify_local_caller(benchmark::State& state) {
  // This text equals the one classify_caller compares first, so the figure covers the short path
  // that returns before any URL parse.
  for (auto _ : state) benchmark::DoNotOptimize(classify_caller("zarvo://localhost"));
}
BENCHMARK(classify_local_caller);

void classify_remote_caller(benchmark::State& state) {
  // Without that exact match, each iteration pays for the parse and for copying the URL into the
  // remote origin.
  for (auto _ : state) benchmark::DoNotOptimize(classify_caller("https://app.example.com"));
}
BENCHMARK(classify_remote_caller);

void answer_small_reply(benchmark::State& state) {
  const nlohmann::json value = {{"i", 1234}};
  // Only the JSON value, {"i":1234}, is made beforehand; wrapping it in a BridgeReply is timed
  // together with writing the answer.
  for (auto _ : state) benchmark::DoNotOptimize(scheme_reply_answer(BridgeReply::ok(value)));
}
BENCHMARK(answer_small_reply);

}  // namespace

BENCHMARK_MAIN();
