// The link-routing page script in a bare JavaScript context: which clicks it
// hands to "open_url" and which it leaves to the web view.  The page's
// window, URL parser and events are small stand-ins; links are plain objects
// on the event's composed path.
#include <gtest/gtest.h>

#include "opener_scripts_js.hpp"
#include "tests/events/js_page.hpp"

namespace zarvo {
namespace {

constexpr const char* page_stand_in = R"js(
  var window = globalThis;
  var listeners = [], invoked = [];
  window.addEventListener = function (type, fn, capture) { listeners.push({type: type, fn: fn, capture: !!capture}); };
  window.document = {baseURI: 'https://app.example/page'};
  window.URL = function (href, base) {
    var scheme = /^([a-zA-Z][a-zA-Z0-9+.-]*):/.exec(href);
    if (!scheme) throw new TypeError('Invalid URL');
    this.protocol = scheme[1].toLowerCase() + ':';
    this.href = href;
  };
  window.URL.prototype.toString = function () { return this.href; };
  window.__ZARVO_INTERNALS__ = {
    invoke: function (cmd, args) { invoked.push({cmd: cmd, args: args}); return Promise.resolve(null); }
  };
  // One click through every listener; what the script did with it.
  function click(path, init) {
    init = init || {};
    var prevented = !!init.defaultPrevented;
    var event = {
      type: 'click', button: init.button || 0, metaKey: !!init.meta, altKey: !!init.alt,
      ctrlKey: !!init.ctrl, shiftKey: !!init.shift,
      get defaultPrevented() { return prevented; },
      preventDefault: function () { prevented = true; },
      composedPath: function () { return path; }
    };
    var before = invoked.length;
    listeners.forEach(function (l) { if (l.type === 'click') l.fn(event); });
    return {prevented: prevented, sent: invoked.slice(before)};
  }
  function link(href, target, tag) { return {tagName: tag || 'A', href: href, target: target || ''}; }
  var span = {tagName: 'SPAN'}, body = {tagName: 'BODY'};
  true;)js";

TEST(LinkRoutingScript, ListensForBubblingClicksOnTheWindow) {
  testing::JsPage page;
  ASSERT_EQ(page.eval_ok(page_stand_in), "true");
  ASSERT_TRUE(page.eval(std::string(opener_scripts::link_routing_js))) << page.last_exception();
  EXPECT_EQ(page.eval_ok("listeners.map(function (l) { return [l.type, l.capture]; })"), R"([["click",false]])");
}

TEST(LinkRoutingScript, WhichClicksGoToTheOpener) {
  testing::JsPage page;
  ASSERT_EQ(page.eval_ok(page_stand_in), "true");
  page.eval_ok(std::string(opener_scripts::link_routing_js));
  const std::string routed_https =
      R"({"prevented":true,"sent":[{"cmd":"plugin:opener|open_url","args":{"url":"https://x.example/a"}}]})";
  const std::string left = R"({"prevented":false,"sent":[]})";
  struct Case {
    const char* click;
    std::string expected;
  } cases[] = {
      {"click([link('https://x.example/a', '_blank'), body])", routed_https},
      {"click([span, link('https://x.example/a'), body], {ctrl: true})", routed_https},
      {"click([link('https://x.example/a')], {shift: true})", routed_https},
      // Through a shadow tree: the path holds the host's inner nodes first.
      {"click([span, {tagName: 'SLOT'}, link('https://x.example/a', '_blank', 'a')])", routed_https},
      {"click([link('mailto:me@x.example', '_blank')])",
       R"({"prevented":true,"sent":[{"cmd":"plugin:opener|open_url","args":{"url":"mailto:me@x.example"}}]})"},
      {"click([link('tel:+12', '_blank')])",
       R"({"prevented":true,"sent":[{"cmd":"plugin:opener|open_url","args":{"url":"tel:+12"}}]})"},
      {"click([link('http://x.example/', '_blank')])",
       R"({"prevented":true,"sent":[{"cmd":"plugin:opener|open_url","args":{"url":"http://x.example/"}}]})"},
      // An SVG link: href and target are animated values.
      {"click([{tagName: 'a', href: {baseVal: 'https://x.example/a'}, target: {baseVal: '_blank'}}])", routed_https},
      // Left to the web view.
      {"click([link('https://x.example/a')])", left},
      {"click([link('https://x.example/a', '_self')])", left},
      {"click([{tagName: 'a', href: {baseVal: 'https://x.example/a'}, target: {baseVal: ''}}])", left},
      {"click([link('https://x.example/a', '_blank')], {meta: true})", left},
      {"click([link('https://x.example/a', '_blank')], {alt: true})", left},
      {"click([link('https://x.example/a', '_blank')], {button: 1})", left},
      {"click([link('https://x.example/a', '_blank')], {defaultPrevented: true})",
       R"({"prevented":true,"sent":[]})"},
      {"click([link('', '_blank')])", left},
      {"click([{tagName: 'A', target: '_blank'}])", left},
      {"click([span, body], {ctrl: true})", left},
      {"click([link('ftp://x.example/f', '_blank')])", left},
      {"click([link('javascript:alert(1)', '_blank')])", left},
      {"click([link('file:///etc/passwd')], {ctrl: true})", left},
      {"click([link('not a url', '_blank')])", left},
  };
  for (const auto& c : cases) EXPECT_EQ(page.eval_ok(c.click), c.expected) << c.click;
}

}  // namespace
}  // namespace zarvo
