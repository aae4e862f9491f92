// The test rig for registry entries and their commands: an application
// manager without a window, whose main thread is the test's thread, web
// views that record what they are asked to evaluate, and one call in, its
// answer out, within a time limit.  While it waits for an answer the rig
// serves the main-thread queue, so commands that ask the main thread from a
// worker are answered as in the running program.
#pragma once

#include <glib.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/core/app_manager.hpp"
#include "shell/core/event_loop.hpp"
#include "shell/core/module.hpp"
#include "shell/core/shell_handle.hpp"
#include "shell/core/webview_handle.hpp"

namespace zarvo::test_rig {

class RecordingView : public WebviewHandle {
 public:
  RecordingView(std::string label, std::string window_label, std::string url = "https://app.example/")
      : label_(std::move(label)), window_label_(std::move(window_label)), url_(std::move(url)) {}
  const std::string& label() const override { return label_; }
  const std::string& window_label() const override { return window_label_; }
  void eval(std::string script) override {
    std::lock_guard lock(mutex_);
    scripts_.push_back(std::move(script));
  }
  std::uint64_t document() const override { return document_.load(); }
  void eval_in_document(std::uint64_t document, std::string script) override {
    if (document == document_.load()) eval(std::move(script));
  }
  std::string current_url() const override { return url_; }
  bool alive() const override { return alive_; }

  // As when the view commits a new page: scripts bound to the old one are dropped.
  void commit_new_document() { document_.fetch_add(1); }

  std::vector<std::string> scripts() const {
    std::lock_guard lock(mutex_);
    return scripts_;
  }
  void destroy() { alive_ = false; }

 private:
  std::string label_, window_label_, url_;
  mutable std::mutex mutex_;
  std::vector<std::string> scripts_;
  std::atomic<std::uint64_t> document_{1};
  bool alive_ = true;
};

inline constexpr const char* test_bridge_key = "rHV:[aDJ2b<G&#/+0x7L";

// One answer as the page would receive it; "no answer" when none came in time.
struct Answer {
  BridgeReply::Kind kind = BridgeReply::Kind::error;
  std::string json;
  bool operator==(const Answer&) const = default;

  static Answer ok(const std::string& json_text) { return {BridgeReply::Kind::ok_json, json_text}; }
  static Answer error(const std::string& text) { return {BridgeReply::Kind::error, nlohmann::json(text).dump()}; }
  static Answer none() { return {BridgeReply::Kind::error, "no answer"}; }
};

inline void PrintTo(const Answer& a, std::ostream* os) {
  *os << (a.kind == BridgeReply::Kind::error ? "error " : a.kind == BridgeReply::Kind::ok_bytes ? "bytes " : "ok ")
      << a.json;
}

inline ShellContext test_context(ShellConfig config = {}) {
  ShellContext context;
  context.config = std::move(config);
  context.permission_table = std::make_unique<PermissionTable>();
  return context;
}

class ModuleRig {
 public:
  static constexpr std::chrono::seconds default_limit{30};

  explicit ModuleRig(ShellContext context = test_context())
      : manager(std::make_shared<AppManager>(std::move(context), test_bridge_key, "/* transport */")),
        loop(std::make_shared<EventLoopProxy>()),
        app(manager, loop, std::make_shared<MainThreadRecord>(MainThreadRecord{std::this_thread::get_id()})) {}

  // A window record and a recording view in it, both registered.
  std::shared_ptr<RecordingView> add_view(const std::string& label, const std::string& window_label) {
    auto view = std::make_shared<RecordingView>(label, window_label);
    manager->webviews().insert(label, view);
    if (!manager->windows().contains(window_label))
      manager->windows().insert(window_label, std::make_shared<WindowHandle>(window_label));
    return view;
  }

  // Hands one call from `from` to the entry; nullopt when the entry does not
  // handle the command.  Otherwise waits for the answer, serving the main
  // thread, at most `limit`.
  std::optional<Answer> call(Module& entry, const WebviewRef& from, std::string command, BridgeBody body,
                             HeaderList headers = {}, std::chrono::milliseconds limit = default_limit) {
    auto received = std::make_shared<Received>();
    ModuleCall call{from, std::move(command), std::move(body), std::move(headers), std::nullopt,
                    std::make_shared<ReplySlot>([received](BridgeReply reply) {
                      std::lock_guard lock(received->mutex);
                      received->answers.push_back(std::move(reply));
                    }),
                    from ? from->document() : 0};
    if (!entry.handle(app, call)) return std::nullopt;
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
      {
        std::lock_guard lock(received->mutex);
        if (!received->answers.empty()) {
          const BridgeReply& reply = received->answers.front();
          return Answer{reply.kind, reply.kind == BridgeReply::Kind::ok_bytes
                                        ? std::string(reply.bytes.begin(), reply.bytes.end())
                                        : reply.json};
        }
      }
      serve_main();
    }
    return Answer::none();
  }
  std::optional<Answer> call(Module& entry, const WebviewRef& from, std::string command, const char* body_json) {
    return call(entry, from, std::move(command), nlohmann::json::parse(body_json));
  }

  // Runs what is queued for the main thread, waiting a little when nothing is.
  void serve_main() {
    if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  void serve_main_for(std::chrono::milliseconds span) {
    const auto until = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < until) serve_main();
  }

  std::shared_ptr<AppManager> manager;
  std::shared_ptr<EventLoopProxy> loop;
  ShellHandle app;

 private:
  struct Received {
    std::mutex mutex;
    std::vector<BridgeReply> answers;
  };
};

}  // namespace zarvo::test_rig
