// The round-trip benchmark's framework-layer program: a test plug-in
// "bench" behind a test grant, called by a local page through the real
// transport, scheme carrier, admission and dispatch; "refused" is a command
// of the plug-in that the grant leaves out.  Prints one JSON line
// with the page's figures and ends.
//   bridge-roundtrip-app [QUERY]     QUERY: e.g. "calls=10000&batch=500&bulk=9"
#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#include "bridge_bench_page_js.hpp"
#include "local_page_app.hpp"
#include "shell/core/shell_handle.hpp"

namespace {

using nlohmann::json;
using namespace zarvo;

constexpr std::string_view page_prefix = R"(
const I = window.__ZARVO_INTERNALS__;
function benchSmall(i) { return I.invoke('plugin:bench|ping', { i: i }); }
function benchRefused(i) {
  return I.invoke('plugin:bench|refused', { i: i }).then(() => false,
    (e) => e === 'Command plugin:bench|refused not allowed by ACL');
}
function benchBulk(bytes) { return I.invoke('plugin:bench|bulk', bytes); }
function benchReport(results) { I.invoke('plugin:bench|report', results); }
)";

class BenchPlugin : public Module {
 public:
  std::string_view name() const override { return "bench"; }

  bool handle(ShellHandle& app, ModuleCall& call) override {
    if (call.command == "ping") {
      call.reply->answer(BridgeReply::ok(std::get<json>(call.body)));
    } else if (call.command == "bulk") {
      auto* bytes = std::get_if<Bytes>(&call.body);
      call.reply->answer(bytes ? BridgeReply::ok_raw(std::move(*bytes)) : BridgeReply::error_text("expected bytes"));
    } else if (call.command == "report") {
      bridge_test::report_and_exit(app, call, std::get<json>(call.body));
    } else {
      return false;
    }
    return true;
  }
};

}  // namespace

int main(int argc, char** argv) {
  std::string html = "<!doctype html><html><head><meta charset=\"utf-8\"><title>bench</title></head><body><script>";
  html += page_prefix;
  html += bridge_bench::roundtrip_page_js;
  html += "</script></body></html>";
  return bridge_test::run_local_page_app({"com.example.zarvo-bridge-bench", std::move(html), argc > 1 ? argv[1] : "",
                                          {"plugin:bench|ping", "plugin:bench|bulk", "plugin:bench|report"},
                                          std::make_shared<BenchPlugin>()});
}
