// The window module's drag-region script in a bare JavaScript context with
// just enough of a document: elements with a tag and attributes, a
// "mousedown" listener list, and presses whose composed path the test gives.
#include <string>

#include <gtest/gtest.h>

#include "module_scripts_js.hpp"
#include "tests/events/js_page.hpp"

namespace zarvo {
namespace {

using testing::JsPage;

constexpr const char* fake_document = R"js(
  class HTMLElement {
    constructor(tag, attributes) { this.tagName = tag; this.attributes = attributes || {}; }
    getAttribute(name) { return name in this.attributes ? this.attributes[name] : null; }
  }
  // Not an HTML element: passed over by the rule, whatever it carries.
  class SVGElement {
    constructor(attributes) { this.tagName = 'svg'; this.attributes = attributes || {}; }
    getAttribute(name) { return name in this.attributes ? this.attributes[name] : null; }
  }
  var document = {
    listeners: [],
    addEventListener: function (type, fn) { this.listeners.push({ type: type, fn: fn }); }
  };
  var invoked = [];
  window.__ZARVO_INTERNALS__.invoke = function (command) {
    invoked.push({ command: command, args: arguments.length });
    return new Promise(function () {});
  };
  const el = (tag, attributes) => new HTMLElement(tag, attributes);
  const mark = (value, tag) => el(tag || 'DIV', { 'data-zarvo-drag-region': value });
  // A press on path[0]; what the script sent and did with the event.
  function press(path, button, detail) {
    const event = {
      button: button, detail: detail, prevented: false, stopped: false,
      composedPath: function () { return path.concat([document, window]); },
      preventDefault: function () { this.prevented = true; },
      stopImmediatePropagation: function () { this.stopped = true; }
    };
    document.listeners.forEach(function (l) { if (l.type === 'mousedown') l.fn(event); });
    return { sent: invoked.splice(0), prevented: event.prevented, stopped: event.stopped };
  }
  const inRegion = (path) => press(path, 0, 1).sent.length === 1;
  true;
)js";

class DragRegionScript : public ::testing::Test {
 protected:
  DragRegionScript() {
    EXPECT_EQ(page.eval_ok(fake_document), "true");
    // As the bridge injects it: wrapped in a function of its own.
    EXPECT_EQ(page.eval_ok("(function () {" + std::string(drag_region_js) + "\n})(); true;"), "true");
  }
  JsPage page;
};

TEST_F(DragRegionScript, OneMousedownListener) {
  EXPECT_EQ(page.eval_ok("document.listeners.map(l => l.type)"), R"(["mousedown"])");
}

TEST_F(DragRegionScript, TheRuleFromTheTargetOutwards) {
  struct Case {
    const char* path;  // the composed path, target first
    bool region;
  };
  const Case cases[] = {
      {"[mark('')]", true},
      {"[mark('true')]", true},
      {"[el('SPAN'), mark('true')]", false},
      {"[el('SPAN'), mark('')]", false},
      {"[el('SPAN'), mark('deep')]", true},
      {"[el('SPAN'), el('P'), mark('deep')]", true},
      {"[el('BUTTON'), mark('deep')]", false},
      {"[el('SPAN'), el('BUTTON'), mark('true')]", false},
      {"[mark('false'), mark('deep')]", false},
      {"[el('SPAN'), mark('false'), mark('deep')]", false},
      {"[mark('deep', 'BUTTON')]", true},
      {"[mark('true', 'A')]", true},
      {"[mark('yes'), mark('deep')]", true},
      {"[mark('yes')]", false},
      {"[new SVGElement({'data-zarvo-drag-region': 'true'}), mark('deep')]", true},
      {"[new SVGElement({'data-zarvo-drag-region': 'false'}), mark('deep')]", true},
      {"[el('A'), mark('deep')]", false},
      {"[el('INPUT'), mark('deep')]", false},
      {"[el('SELECT'), mark('deep')]", false},
      {"[el('TEXTAREA'), mark('deep')]", false},
      {"[el('LABEL'), mark('deep')]", false},
      {"[el('SUMMARY'), mark('deep')]", false},
      {"[el('DIV', {contenteditable: ''}), mark('deep')]", false},
      {"[el('DIV', {contenteditable: 'true'}), mark('deep')]", false},
      {"[el('DIV', {contenteditable: 'false'}), mark('deep')]", true},
      {"[el('DIV', {tabindex: '0'}), mark('deep')]", false},
      {"[el('DIV', {tabindex: '-1'}), mark('deep')]", true},
      {"[el('DIV', {role: 'button'}), mark('deep')]", false},
      {"[el('DIV', {role: 'link'}), mark('deep')]", false},
      {"[el('DIV', {role: 'menuitem'}), mark('deep')]", false},
      {"[el('DIV', {role: 'tab'}), mark('deep')]", false},
      {"[el('DIV', {role: 'checkbox'}), mark('deep')]", false},
      {"[el('DIV', {role: 'radio'}), mark('deep')]", false},
      {"[el('DIV', {role: 'switch'}), mark('deep')]", false},
      {"[el('DIV', {role: 'option'}), mark('deep')]", false},
      {"[el('DIV', {role: 'presentation'}), mark('deep')]", true},
      {"[el('SPAN'), el('DIV')]", false},
      {"[]", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(page.eval_ok(std::string("inRegion(") + c.path + ")"), c.region ? "true" : "false") << c.path;
}

TEST_F(DragRegionScript, PressesThatCount) {
  struct Case {
    int button, detail;
    const char* result;
  };
  const Case cases[] = {
      {0, 1, R"({"sent":[{"command":"plugin:window|start_dragging","args":1}],"prevented":true,"stopped":true})"},
      {0, 2,
       R"({"sent":[{"command":"plugin:window|internal_toggle_maximize","args":1}],"prevented":true,"stopped":true})"},
      {0, 3, R"({"sent":[],"prevented":false,"stopped":false})"},
      {0, 0, R"({"sent":[],"prevented":false,"stopped":false})"},
      {1, 1, R"({"sent":[],"prevented":false,"stopped":false})"},
      {2, 2, R"({"sent":[],"prevented":false,"stopped":false})"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(page.eval_ok("press([mark('deep')], " + std::to_string(c.button) + ", " + std::to_string(c.detail) + ")"),
              c.result)
        << c.button << "/" << c.detail;
  // Outside a region nothing is touched.
  EXPECT_EQ(page.eval_ok("press([el('BUTTON'), mark('deep')], 0, 2)"), R"({"sent":[],"prevented":false,"stopped":false})");
}

}  // namespace
}  // namespace zarvo
