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
#include "echo_scheme.hpp"
#include "local_page_app.hpp"
#include "shell/core/app_manager.hpp"
#include "shell/core/shell_handle.hpp"

namespace {

using nlohmann::json;
using namespace zarvo;

// With "direct=1" the page leaves the page API out and posts the bridge's
// wire format itself (the run's key comes from the plug-in's page script),
// so the run shows the shell's native side alone against the floor's.  With
// "echo=1" it posts the same to "echo", which this program serves with the
// floor's own handler: what is left against the floor is the process.
constexpr std::string_view page_prefix = R"(
const I = window.__ZARVO_INTERNALS__;
const mode = new URLSearchParams(location.search);
const direct = mode.get('direct') === '1';
const echo = mode.get('echo') === '1';
const key = window.__BENCH_DIRECT_KEY__;
function typed(payload) {
  return payload instanceof Uint8Array ? [payload, 'application/octet-stream']
                                       : [JSON.stringify(payload), 'application/json'];
}
// The echo scheme is registered once the window is up: the first calls wait
// until it answers.
let echoOpen = !echo;
const echoReady = echo ? (async () => {
  for (let tries = 0; ; tries++) {
    try {
      await wireCall('echo://localhost/ping', '{}', 'application/json', key);
      echoOpen = true;
      return;
    } catch (e) {
      if (tries > 200) throw e;
      await new Promise((r) => setTimeout(r, 25));
    }
  }
})() : null;
function call(command, path, payload) {
  if (echo && path) {
    const [body, type] = typed(payload);
    const url = 'echo://localhost/' + path;
    return echoOpen ? wireCall(url, body, type, key) : echoReady.then(() => wireCall(url, body, type, key));
  }
  if (!direct && !echo) return I.invoke(command, payload);
  const [body, type] = typed(payload);
  return wireCall('ipc://localhost/' + encodeURIComponent(command), body, type, key);
}
function benchSmall(i) { return call('plugin:bench|ping', 'ping', { i: i }); }
// The echo has no permissions: a refused call costs it an echo, as the floor.
function benchRefused(i) {
  if (echo) return call('plugin:bench|refused', 'refused', { i: i }).then((a) => a.i === i);
  return call('plugin:bench|refused', null, { i: i }).then(() => false,
    (e) => e === 'Command plugin:bench|refused not allowed by ACL');
}
function benchBulk(bytes) { return call('plugin:bench|bulk', 'bulk', bytes); }
function benchReport(results) { call('plugin:bench|report', null, results); }
)";

class BenchPlugin : public Module {
 public:
  std::string_view name() const override { return "bench"; }

  std::expected<void, std::string> setup(ShellHandle& app, const json&) override {
    key_ = app.manager().bridge_key();
    return {};
  }

  // Only this benchmark hands its page the run's key, for "direct" and
  // "echo"; the shell's own pages never see it.
  std::optional<std::string> page_init_script() const override {
    return "window.__BENCH_DIRECT_KEY__ = " + json(key_).dump() + ";";
  }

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

 private:
  std::string key_;
};

}  // namespace

int main(int argc, char** argv) {
  std::string html = "<!doctype html><html><head><meta charset=\"utf-8\"><title>bench</title></head><body><script>";
  html += bridge_bench::wire_call_js;
  html += page_prefix;
  html += bridge_bench::roundtrip_page_js;
  html += "</script></body></html>";
  bridge_test::LocalPageApp app{"com.example.zarvo-bridge-bench", std::move(html), argc > 1 ? argv[1] : "",
                                {"plugin:bench|ping", "plugin:bench|bulk", "plugin:bench|report"},
                                std::make_shared<BenchPlugin>()};
  app.on_setup = [](ShellApp& shell) {
    auto view = shell.handle().manager().webviews().find("main");
    WebKitWebContext* context = webkit_web_view_get_context(view->native());
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, "echo");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "echo");
    webkit_web_context_register_uri_scheme(context, "echo", bridge_bench::on_echo_request, nullptr, nullptr);
  };
  return bridge_test::run_local_page_app(std::move(app));
}
