// A one-window application on the framework layer whose local page runs the
// page scripts and, one case at a time, every call of page_api_calls.json.
// Recording entries stand in for the modules and plug-ins the calls name:
// each records the key and the arguments the bridge handed it and answers as
// the case says.  The program prints what was recorded, case by case, as one
// JSON line.
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "call_expectations.hpp"
#include "context/page_scripts.hpp"
#include "local_page_app.hpp"
#include "page_api_page_js.hpp"
#include "shell/core/app_manager.hpp"
#include "shell/core/plugin_registry.hpp"

namespace {

using nlohmann::json;
using namespace zarvo;

// What the recorders saw, grouped by case, and how the current case answers.
struct Recording {
  std::mutex mutex;
  json cases = json::array();
  json answers = json::object();
  json failing = json::array();
};

class Recorder : public Module {
 public:
  Recorder(std::string name, std::shared_ptr<Recording> recording)
      : name_(std::move(name)), recording_(std::move(recording)) {}
  std::string_view name() const override { return name_; }

  bool handle(ShellHandle&, ModuleCall& call) override {
    std::string key = "plugin:" + name_ + "|" + call.command;
    const json* body = std::get_if<json>(&call.body);
    std::lock_guard lock(recording_->mutex);
    if (!recording_->cases.empty()) recording_->cases.back()["calls"].push_back({key, body ? *body : json("<bytes>")});
    for (const auto& refused : recording_->failing) {
      if (refused == key) {
        call.reply->answer(BridgeReply::error_text("Command " + call.command + " not found"));
        return true;
      }
    }
    call.reply->answer(BridgeReply::ok(recording_->answers.value(key, json(nullptr))));
    return true;
  }

 private:
  std::string name_;
  std::shared_ptr<Recording> recording_;
};

// "begin" opens a case with its answers, "end" closes it with the page's
// outcome, "report" prints everything and ends the run.
class CaseControl : public Module {
 public:
  explicit CaseControl(std::shared_ptr<Recording> recording) : recording_(std::move(recording)) {}
  std::string_view name() const override { return "test"; }

  bool handle(ShellHandle& app, ModuleCall& call) override {
    const json body = std::get_if<json>(&call.body) ? std::get<json>(call.body) : json::object();
    if (call.command == "report") {
      json cases;
      {
        std::lock_guard lock(recording_->mutex);
        cases = recording_->cases;
      }
      bridge_test::report_and_exit(app, call, {{"page", "done"}, {"cases", cases}});
      return true;
    }
    std::lock_guard lock(recording_->mutex);
    if (call.command == "begin") {
      recording_->answers = body.value("answers", json::object());
      recording_->failing = body.value("fail", json::array());
      recording_->cases.push_back({{"calls", json::array()}});
    } else if (call.command == "end" && !recording_->cases.empty()) {
      recording_->cases.back()["outcome"] = body.value("outcome", "");
    } else {
      return false;
    }
    call.reply->answer(BridgeReply::ok(nullptr));
    return true;
  }

 private:
  std::shared_ptr<Recording> recording_;
};

constexpr const char* recorded_names[] = {"app",  "path",  "window", "webview", "image", "menu", "resources",
                                          "tray", "event", "clipboard-manager", "notification", "opener",
                                          "process", "updater"};

}  // namespace

int main() {
  auto recording = std::make_shared<Recording>();
  json cases = json::array();
  std::vector<std::string> granted{"plugin:test|begin", "plugin:test|end", "plugin:test|report"};
  for (const auto& c : zarvo::testing::load_api_call_cases(PAGE_API_CALLS_JSON)) {
    cases.push_back({{"call", c.call}, {"answers", c.answers}, {"fail", c.failing}});
    for (const auto& sent : c.calls) granted.push_back(sent[0]);
  }
  std::string html = "<!doctype html><html><head><meta charset=\"utf-8\"><title>page api</title></head><body><script>"
                     "const cases = " + cases.dump() + ";\n" + std::string(::page_api_test::page_api_page_js) +
                     "</script></body></html>";

  // Built-in modules are registered when the application is built; the
  // set-up hook puts the recorders in their places before the page calls.
  zarvo::bridge_test::LocalPageApp spec{"com.example.zarvo-page-api-test", std::move(html), "", std::move(granted),
                                        std::make_shared<CaseControl>(recording), ferrowind::page_scripts()};
  spec.on_setup = [recording](zarvo::ShellApp& app) {
    for (const char* name : recorded_names) app.handle().manager().plugins().add(std::make_shared<Recorder>(name, recording));
  };
  return zarvo::bridge_test::run_local_page_app(std::move(spec));
}
