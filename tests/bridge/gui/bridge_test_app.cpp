// A small application on the framework layer with a test plug-in and a test
// grant, driven by bridge_gui_tests.  Its page (a local page of the
// framework's own scheme) calls the plug-in and hands back what it got; the
// program prints that, with what the plug-in saw, as one JSON line.
//   bridge_test_app scheme    the calls go over the "ipc" scheme
//   bridge_test_app fallback  the page's policy blocks the scheme: messages
//   bridge_test_app uncommitted  a navigation that starts but never commits
//   bridge_test_app wrong-key    calls with a wrong key, then a reload
//   bridge_test_app late-scheme / late-fallback
//                                answers and channel messages released after
//                                the page has moved on to another document
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>
#include <thread>

#include <nlohmann/json.hpp>

#include "bridge/unanswered_requests.hpp"
#include "bridge_test_page_js.hpp"
#include "local_page_app.hpp"
#include "shell/core/app_manager.hpp"
#include "shell/core/call_args.hpp"
#include "shell/core/channel_queue.hpp"
#include "shell/core/page_channel.hpp"
#include "shell/webview.hpp"

namespace {

using nlohmann::json;
using namespace zarvo;

// A JSON string of exactly n bytes.
std::string json_text_of_size(std::size_t n) { return "\"" + std::string(n - 2, 'a') + "\""; }

class TestPlugin : public Module {
 public:
  std::string_view name() const override { return "test"; }

  bool handle(ShellHandle& app, ModuleCall& call) override {
    const std::string& command = call.command;
    if (command == "echo") {
      call.reply->answer(BridgeReply::ok(std::get<json>(call.body)));
    } else if (command == "raw") {
      const auto* bytes = std::get_if<Bytes>(&call.body);
      call.reply->answer(bytes ? BridgeReply::ok_raw(*bytes) : BridgeReply::error_text("expected bytes"));
    } else if (command == "later") {
      auto value = arg<int>(call, "value");
      if (!value) {
        call.reply->answer(BridgeReply::error_text(value.error()));
        return true;
      }
      // Answered from a worker of the run time, after the handler returned.
      app.spawn([reply = call.reply, v = *value] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        reply->answer(BridgeReply::ok(v * 2));
      });
    } else if (command == "twice") {
      call.reply->answer(BridgeReply::ok("first"));
      app.spawn([this, reply = call.reply] { second_answer_taken = reply->answer(BridgeReply::ok("second")); });
    } else if (command == "big") {
      auto size = arg<std::size_t>(call, "size");
      // An array whose JSON text is exactly size bytes.
      std::string text = "[" + json_text_of_size(size.value_or(10) - 2) + "]";
      call.reply->answer(BridgeReply{BridgeReply::Kind::ok_json, text, {}});
    } else if (command == "store") {
      auto size = arg<std::size_t>(call, "size");
      auto queue = app.manager().state().get<ChannelQueue>();
      call.reply->answer(BridgeReply::ok(queue->store(call.caller(), BridgeReply::ok_raw(Bytes(size.value_or(1), 7)))));
    } else if (command == "stream") {
      auto channel = channel_arg(app, call, "onMessage");
      auto json_sizes = arg<std::vector<std::size_t>>(call, "json");
      auto raw_sizes = arg<std::vector<std::size_t>>(call, "raw");
      if (!channel || !json_sizes || !raw_sizes) {
        call.reply->answer(BridgeReply::error_text("bad stream arguments"));
        return true;
      }
      call.reply->answer(BridgeReply::ok(nullptr));
      // Sent from a worker; letting go of the channel sends the end.
      app.spawn([channel = *channel, json_sizes = *json_sizes, raw_sizes = *raw_sizes]() {
        for (auto n : json_sizes) channel->send(BridgeReply{BridgeReply::Kind::ok_json, json_text_of_size(n), {}});
        for (auto n : raw_sizes) channel->send(BridgeReply::ok_raw(Bytes(n, 1)));
      });
    } else if (command == "late" || command == "late_stream") {
      // Held until "release", which a later page of the view calls.  On the
      // scheme, the navigation ends the page's fetch and its transport sends
      // the call again by message as the page goes: both are held.
      std::lock_guard lock(late_mutex);
      if (command == "late") {
        late_replies.push_back(call.reply);
        return true;
      }
      auto channel = channel_arg(app, call, "onMessage");
      if (!channel) {
        call.reply->answer(BridgeReply::error_text(channel.error()));
        return true;
      }
      late_channel = *channel;
      call.reply->answer(BridgeReply::ok(nullptr));
    } else if (command == "waiting") {
      std::lock_guard lock(late_mutex);
      call.reply->answer(BridgeReply::ok(late_replies.size() + std::size_t(late_channel != nullptr)));
    } else if (command == "release") {
      std::vector<ReplySlotPtr> replies;
      PageChannelPtr channel;
      {
        std::lock_guard lock(late_mutex);
        replies = std::move(late_replies);
        channel = std::move(late_channel);
      }
      // From a worker, as an asynchronous command answers: the answer, then
      // channel messages inline and stored, then the end as it is let go of.
      app.spawn([release = call.reply, replies = std::move(replies), channel]() mutable {
        const std::string secret = "late-secret";
        json taken{{"answers", json::array()}};
        for (const auto& reply : replies) taken["answers"].push_back(reply->answer(BridgeReply::ok(json{{"secret", secret}})));
        json sent = json::array();
        if (channel) {
          sent.push_back(channel->send(BridgeReply::ok(json(secret))));
          sent.push_back(channel->send(BridgeReply::ok(json(secret + std::string(9000, '.')))));
          sent.push_back(channel->send(BridgeReply::ok_raw(Bytes(2000, 'L'))));
          sent.push_back(channel->send(BridgeReply::ok_raw(Bytes(16, 'L'))));
          channel.reset();
        }
        taken["channel"] = sent;
        release->answer(BridgeReply::ok(taken));
      });
    } else if (command == "held") {
      // How many unanswered scheme requests the calling view holds.
      WebKitWebView* view = call.view ? call.view->native() : nullptr;
      call.reply->answer(BridgeReply::ok(view ? unanswered_request_count(view) : 0));
    } else if (command == "report") {
      json out{{"page", std::get<json>(call.body)},
               {"second_answer_taken", second_answer_taken.load()},
               {"bridge_key", app.manager().bridge_key()}};
      {
        std::lock_guard lock(loads_mutex);
        out["loads"] = loads;
      }
      zarvo::bridge_test::report_and_exit(app, call, out);
    } else {
      return false;
    }
    return true;
  }

  // Every page-load phase the entry was handed, as "<phase> <url>".
  void on_page_load(const WebviewRef&, std::string_view url, PageLoadPhase phase) override {
    static constexpr const char* names[] = {"started", "finished", "committed"};
    std::lock_guard lock(loads_mutex);
    loads.push_back(std::string(names[static_cast<int>(phase)]) + " " + std::string(url));
  }

  std::mutex late_mutex;
  std::vector<ReplySlotPtr> late_replies;
  PageChannelPtr late_channel;
  std::atomic<bool> second_answer_taken{true};
  std::mutex loads_mutex;
  std::vector<std::string> loads;
};

std::string page_html(bool block_scheme, std::string_view script) {
  std::string html = "<!doctype html><html><head><meta charset=\"utf-8\">";
  // The scheme is another origin: this policy blocks the fetch, not messages.
  if (block_scheme) html += "<meta http-equiv=\"Content-Security-Policy\" content=\"connect-src 'self'\">";
  html += "<title>bridge</title></head><body><script>";
  html += script;
  html += "</script></body></html>";
  return html;
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "scheme";
  // Local pages of the main window may call every command of "test" but
  // "denied", and one command of a plug-in that does not exist.
  std::vector<std::string> granted{"plugin:nothing|x"};
  for (const char* command : {"echo", "raw", "later", "twice", "big", "store", "stream", "held", "report", "batch",
                              "late", "late_stream", "waiting", "release"})
    granted.push_back(std::string("plugin:test|") + command);
  const bool late = mode.starts_with("late-");
  std::string_view script = mode == "uncommitted" ? ::bridge_test::uncommitted_load_page_js
                            : mode == "wrong-key" ? ::bridge_test::wrong_key_page_js
                            : late                ? ::bridge_test::late_answer_page_js
                                                  : ::bridge_test::bridge_page_js;
  // Binary bytes: not a page the view can show, so the navigation to it is
  // given up before it commits.
  std::string download("\x00\x01\x02\xff\xfe", 5);
  return zarvo::bridge_test::run_local_page_app({"com.example.zarvo-bridge-test", page_html(mode == "fallback" || mode == "late-fallback", script), "",
                                                 std::move(granted), std::make_shared<TestPlugin>()},
                                                {{"download.bin", download}});
}
