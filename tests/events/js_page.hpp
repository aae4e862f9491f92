// A bare JavaScript context standing in for a page: "window" is the global
// object, and "__ZARVO_INTERNALS__" records the callbacks that the event
// scripts run and unregister.
#pragma once

#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include <jsc/jsc.h>

#include "shell/base/glib_ptr.hpp"

namespace zarvo::testing {

template <class T>
using JsPtr = GObjectPtr<T>;
using JsText = GCharPtr;

class JsPage {
 public:
  JsPage() : context_(jsc_context_new()) {
    eval_ok(R"js(
      var window = globalThis;
      window.ran = [];
      window.unregistered = [];
      window.__ZARVO_INTERNALS__ = {
        runCallback: function (id, value) { ran.push({ id: id, value: JSON.parse(JSON.stringify(value)) }); },
        unregisterCallback: function (id) { unregistered.push(id); }
      };
      true;)js");
  }

  // The result as JSON text, or nullopt when the script threw.
  std::optional<std::string> eval(const std::string& code) {
    JsPtr<JSCValue> value(jsc_context_evaluate(context_.get(), code.data(), static_cast<gssize>(code.size())));
    if (JSCException* e = jsc_context_get_exception(context_.get())) {
      JsText report(jsc_exception_report(e));
      last_exception_ = report ? report.get() : "";
      jsc_context_clear_exception(context_.get());
      return std::nullopt;
    }
    if (!value || jsc_value_is_undefined(value.get())) return std::string("undefined");
    JsText json(jsc_value_to_json(value.get(), 0));
    return json ? std::string(json.get()) : std::string("undefined");
  }

  std::string eval_ok(const std::string& code) {
    auto result = eval(code);
    return result ? *result : "threw: " + last_exception_;
  }

  const std::string& last_exception() const { return last_exception_; }

  static std::string read_file(const char* path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  JsPtr<JSCContext> context_;
  std::string last_exception_;
};

}  // namespace zarvo::testing
