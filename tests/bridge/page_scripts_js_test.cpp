// The bridge's page scripts run in a bare JavaScript context that stands in
// for a page: "window" is the global object, and fetch, the message handler,
// the console and the random source are recording stand-ins.
#include <gtest/gtest.h>

#include <jsc/jsc.h>

#include "bridge/bridge_scripts.hpp"
#include "shell/base/glib_ptr.hpp"

namespace zarvo {
namespace {

// The key holds no quote, backslash or control character, so it reads the same inside a script
// literal, inside JSON text and after being turned into JSON twice. The expectations below rely on
// that when they wrap it in plain quotes or search for it as it stands.
constexpr const char* key = "Zk4.%Q[8s-xY0Lr?p#Mw";

// Each test makes its own page, because globals, recorded calls and callback ids stay in the
// context from one run() to the next.
class JsPage {
 public:
  JsPage() : context_(jsc_context_new()) {
    run(R"js(
      var window = globalThis;
      var posted = [], fetched = [], warnings = [], errors = [], timers = [];
      var fetchAnswer = null;  // null: the fetch fails
      window.crypto = { getRandomValues: function (a) { a[0] = 1 + Math.floor(Math.random() * 4294967294); return a; } };
      window.console = { warn: function () { warnings.push(Array.prototype.join.call(arguments, ' ')); },
                         error: function () { errors.push(Array.prototype.join.call(arguments, ' ')); },
                         log: function () {} };
      window.setInterval = function (fn) { timers.push(fn); return timers.length; };
      window.clearInterval = function (id) { timers[id - 1] = null; };
      window.webkit = { messageHandlers: { ipc: { postMessage: function (text) { posted.push(text); } } } };
      window.fetch = function (url, init) {
        fetched.push({ url: url, init: init });
        if (fetchAnswer === null) return Promise.reject(new TypeError('Load failed'));
        var answer = fetchAnswer;
        return Promise.resolve({
          headers: { get: function (name) { return answer.headers[name.toLowerCase()] || null; } },
          json: function () { return Promise.resolve(JSON.parse(answer.body)); },
          text: function () { return Promise.resolve(answer.body); },
          arrayBuffer: function () { return Promise.resolve(new ArrayBuffer(answer.body.length)); }
        });
      };
      true;)js");
  }

  // The marker script comes before the metadata script, which adds to the internals object that
  // the marker provides. Passing false leaves out the whole core bundle, invoke included, so that
  // a test can run another bundle or a part of one instead. The webview label holds quotes to
  // exercise escaping.
  void inject_bridge(bool with_dispatcher = true) {
    run(std::string(ipc_handler_script()));
    run(std::string(marker_script()));
    run(render_transport_script(key));
    run(render_metadata_script("main", "view \"1\""));
    if (with_dispatcher) run(render_core_bundle(false, "brownfield"));
  }

  // The value as JSON text; "threw: ..." when the script threw.
  std::string run(const std::string& code) {
    // Evaluation reports a thrown error through the context and not through the value, so the
    // exception is looked at first. It must be cleared as well, or every later run() on this page
    // would report it again. A promise that is rejected does not show up here; tests leave its
    // outcome in a global and read that with another run().
    GObjectPtr<JSCValue> value(jsc_context_evaluate(context_.get(), code.data(), static_cast<gssize>(code.size())));
    if (JSCException* e = jsc_context_get_exception(context_.get())) {
      GCharPtr report(jsc_exception_report(e));
      jsc_context_clear_exception(context_.get());
      return std::string("threw: ") + (report ? report.get() : "");
    }
    // Undefined has no JSON text, so it gets a word of its own. Other values come back as compact
    // JSON, which means strings keep their quotes: the script 1+1 gives 2, while 'a' gives "a"
    // with the quotes included.
    if (!value || jsc_value_is_undefined(value.get())) return "undefined";
    GCharPtr json(jsc_value_to_json(value.get(), 0));
    return json ? json.get() : "undefined";
  }

 private:
  GObjectPtr<JSCContext> context_;
};

// The descriptor is reduced to writable, enumerable and configurable. An accessor property has no
// writable field, which would print as null, so "[false,false,false]" also proves that the
// property holds a plain value. A property that does not exist prints as null alone.
TEST(PageScripts, GlobalsAreValueOnlyProperties) {
  JsPage page;
  page.inject_bridge();
  auto descriptor = [&](const std::string& owner, const std::string& name) {
    return page.run("(function(){var d=Object.getOwnPropertyDescriptor(" + owner + ",'" + name +
                    "');return d?[d.writable,d.enumerable,d.configurable]:null;})()");
  };
  for (auto [owner, name] : std::vector<std::pair<std::string, std::string>>{
           {"window", "isZarvo"}, {"window", "__ZARVO_INTERNALS__"}, {"window", "ipc"},
           {"window.__ZARVO_INTERNALS__", "postMessage"}, {"window.__ZARVO_INTERNALS__", "metadata"},
           {"window.__ZARVO_INTERNALS__", "__ZARVO_PATTERN__"}, {"window.__ZARVO_INTERNALS__", "ipc"},
           {"window.__ZARVO_INTERNALS__", "invoke"}, {"window.__ZARVO_INTERNALS__", "convertFileSrc"},
           {"window.__ZARVO_INTERNALS__", "transformCallback"}, {"window.__ZARVO_INTERNALS__", "unregisterCallback"},
           {"window.__ZARVO_INTERNALS__", "runCallback"}, {"window.__ZARVO_INTERNALS__", "callbacks"}})
    EXPECT_EQ(descriptor(owner, name), "[false,false,false]") << name;
  // Unlike the properties in the list above, plugins stays open to change.
  EXPECT_EQ(descriptor("window.__ZARVO_INTERNALS__", "plugins"), "[true,true,true]");
  EXPECT_EQ(page.run("window.isZarvo"), "true");
  // A locked property only stops the object from being swapped for another; freezing is what keeps
  // its members from being changed.
  EXPECT_EQ(page.run("Object.isFrozen(window.ipc) && Object.isFrozen(window.__ZARVO_INTERNALS__.__ZARVO_PATTERN__)"),
            "true");
  EXPECT_EQ(page.run("window.__ZARVO_INTERNALS__.__ZARVO_PATTERN__.pattern"), "\"brownfield\"");
  EXPECT_EQ(page.run("window.__ZARVO_INTERNALS__.metadata"),
            R"({"currentWindow":{"label":"main"},"currentWebview":{"label":"view \"1\""}})");
  // The path is encoded as a single component, so the slash becomes %2F along with the space as
  // %20. Without a second argument the scheme is "asset".
  EXPECT_EQ(page.run("window.__ZARVO_INTERNALS__.convertFileSrc('a b/c', 'ipc')"), "\"ipc://localhost/a%20b%2Fc\"");
  EXPECT_EQ(page.run("window.__ZARVO_INTERNALS__.convertFileSrc('x')"), "\"asset://localhost/x\"");
}

// Labels may be made of the characters of a placeholder token; each label
// must still land in its own place, as a string, whatever it spells.
TEST(PageScripts, MetadataLabelsThatSpellAPlaceholderStayLabels) {
  // Each row is a window label, then a webview label. Filling in one token after the other over
  // the whole text would fail here: in the first row, the window label would be put in first and
  // then be taken for the webview token, giving "main" twice. The last row crosses both tokens, so
  // it catches either order.
  const std::vector<std::pair<std::string, std::string>> rows{
      {"__ZARVO_WEBVIEW_LABEL__", "main"},
      {"main", "__ZARVO_WINDOW_LABEL__"},
      {"__ZARVO_WEBVIEW_LABEL__", "-window-"},
      {"__ZARVO_WEBVIEW_LABEL__", "__ZARVO_WINDOW_LABEL__"},
  };
  for (const auto& [window_label, webview_label] : rows) {
    JsPage page;
    page.run(std::string(marker_script()));
    // A script that throws gives "threw: ...", so "undefined" also shows that the labels left the
    // script valid.
    EXPECT_EQ(page.run(render_metadata_script(window_label, webview_label)), "undefined") << window_label;
    EXPECT_EQ(page.run("[window.__ZARVO_INTERNALS__.metadata.currentWindow.label,"
                       " window.__ZARVO_INTERNALS__.metadata.currentWebview.label]"),
              "[\"" + window_label + "\",\"" + webview_label + "\"]");
  }
}

// The marker may meet an internals object that is already there, and must add to it without
// replacing it or its plugins.
TEST(PageScripts, MarkerKeepsAnExistingInternalsObject) {
  JsPage page;
  page.run("window.__ZARVO_INTERNALS__ = { plugins: { mine: 1 } };");
  page.run(std::string(marker_script()));
  EXPECT_EQ(page.run("window.__ZARVO_INTERNALS__.plugins.mine"), "1");
}

TEST(PageScripts, CallGoesOverTheSchemeWithItsHeaders) {
  JsPage page;
  page.inject_bridge();
  // The arguments cover the special conversions: a Map becomes an object, a Uint8Array a list of
  // numbers, and an object with __ZARVO_TO_IPC_KEY__ whatever that function returns. The caller's
  // own key header differs from the real one only in case, so comparing names exactly would let
  // both through.
  page.run(R"js(fetchAnswer = { headers: { 'zarvo-response': 'ok', 'content-type': 'application/json' }, body: '{"r":2}' };
    var result = null;
    window.__ZARVO_INTERNALS__.invoke('plugin:a|b', { m: new Map([['k', 1]]), u: new Uint8Array([1, 2]),
                                                      c: { __ZARVO_TO_IPC_KEY__: function () { return 'custom'; } } },
                                      { headers: { 'X-A': '1', 'zarvo-invoke-key': 'forged' } })
      .then(function (v) { result = v; });)js");
  EXPECT_EQ(page.run("fetched[0].url"), "\"ipc://localhost/plugin%3Aa%7Cb\"");
  EXPECT_EQ(page.run("fetched[0].init.method"), "\"POST\"");
  EXPECT_EQ(page.run("fetched[0].init.body"), R"("{\"m\":{\"k\":1},\"u\":[1,2],\"c\":\"custom\"}")");
  // X-A is kept, the caller's key header is gone, and the transport's own headers follow.
  EXPECT_EQ(page.run("Object.keys(fetched[0].init.headers)"),
            R"(["X-A","Content-Type","Zarvo-Callback","Zarvo-Error","Zarvo-Invoke-Key"])");
  EXPECT_EQ(page.run("fetched[0].init.headers['Zarvo-Invoke-Key']"), std::string("\"") + key + "\"");
  EXPECT_EQ(page.run("fetched[0].init.headers['Content-Type']"), "\"application/json\"");
  EXPECT_EQ(page.run("/^[0-9]+$/.test(fetched[0].init.headers['Zarvo-Callback'])"), "true");
  EXPECT_EQ(page.run("result"), R"({"r":2})");
  // Only the success callback ran, yet the error callback registered with it must go too, or each
  // call would leave one behind.
  EXPECT_EQ(page.run("window.__ZARVO_INTERNALS__.callbacks.size"), "0");
}

TEST(PageScripts, RawPayloadsAreSentAsTheyAre) {
  JsPage page;
  page.inject_bridge();
  // The zarvo-response header decides whether the promise resolves or rejects, and the content
  // type decides how the body is read, so this answer rejects with the plain text "bad".
  page.run(R"js(fetchAnswer = { headers: { 'zarvo-response': 'error', 'content-type': 'text/plain' }, body: 'bad' };
    var failure = null;
    window.__ZARVO_INTERNALS__.invoke('k', new Uint8Array([5])).catch(function (e) { failure = e; });)js");
  EXPECT_EQ(page.run("fetched[0].init.headers['Content-Type']"), "\"application/octet-stream\"");
  EXPECT_EQ(page.run("fetched[0].init.body instanceof Uint8Array"), "true");
  EXPECT_EQ(page.run("failure"), "\"bad\"");
}

TEST(PageScripts, FailedSchemeSwitchesToTheFallbackForGood) {
  JsPage page;
  page.inject_bridge();
  // fetchAnswer is still null, so the fetch is rejected and the transport sends the same call
  // again as a message.
  page.run("window.__ZARVO_INTERNALS__.invoke('plugin:a|b', { x: 1 }, { headers: { 'H': 'v' } });");
  EXPECT_EQ(page.run("warnings.length"), "1");
  EXPECT_EQ(page.run("warnings[0].indexOf('IPC custom protocol failed, Zarvo will now use the postMessage "
                     "interface instead') === 0"),
            "true");
  EXPECT_EQ(page.run("posted.length"), "1");
  // A message has no headers of its own, so the key and both callback ids travel in its body, and
  // the caller's headers stay under options.
  EXPECT_EQ(page.run("(function(){var m=JSON.parse(posted[0]);return [m.cmd,m.payload,m.options,m.__ZARVO_INVOKE_KEY__,"
                     "typeof m.callback, typeof m.error];})()"),
            std::string(R"(["plugin:a|b",{"x":1},{"headers":{"H":"v"},"customProtocolIpcBlocked":true},")") + key +
                R"(","number","number"])");
  // The second call must not try the scheme again: fetched stays at 1 while posted grows to 2. A
  // call without arguments is sent with an empty object as its payload.
  page.run("window.__ZARVO_INTERNALS__.invoke('plugin:a|c');");
  EXPECT_EQ(page.run("fetched.length"), "1");
  EXPECT_EQ(page.run("posted.length"), "2");
  EXPECT_EQ(page.run("JSON.parse(posted[1]).payload"), "{}");
}

TEST(PageScripts, ReplacedGlobalsNeverSeeTheKey) {
  JsPage page;
  page.inject_bridge();
  // The getters on Object.prototype fire when a built-in looks up an option or method that an
  // object lacks, and they receive that object as this. The looking flag is needed because look()
  // itself stringifies values, which sets off the same getters and would recurse without end.
  page.run(R"js(
    var leaked = [];
    var realStringify = JSON.stringify, realApply = Reflect.apply, looking = false;
    function look(v) { if (looking) return; looking = true;
      try { var t = realApply(realStringify, JSON, [v]) + String(v); if (t.indexOf(')js" + std::string(key) +
           R"js(') >= 0) leaked.push(t); } catch (e) {} looking = false; }
    ['signal', 'credentials', 'mode', 'cache', 'toJSON', 'then'].forEach(function (name) {
      Object.defineProperty(Object.prototype, name, { get: function () { look(this); return undefined; }, configurable: true });
    });
    JSON.stringify = function (v) { look(v); return realApply(realStringify, JSON, [v]); };
    window.fetch = function (url, init) { look(init); return Promise.reject(new Error('replaced')); };
    Function.prototype.call = function () { look(arguments); };
    Function.prototype.apply = function () { look(arguments); };
    window.__ZARVO_INTERNALS__.invoke('plugin:a|b', { x: 1 });)js");
  page.run("window.__ZARVO_INTERNALS__.invoke('plugin:a|b', { x: 2 });");
  // The original fetch stand-in got the call, and it failed over to the fallback.
  EXPECT_EQ(page.run("fetched.length"), "1");
  // Both calls did go out, the first after its failed fetch and the second directly, so an empty
  // leaked list is not just the result of nothing being sent.
  EXPECT_EQ(page.run("posted.length"), "2");
  EXPECT_EQ(page.run("leaked.length"), "0");
}

// What an attacker page can reach from the functions the transport exposes or
// calls back into: their source text, the callers of page code it runs, and
// the objects handed to replaced built-ins.  The page gathers every text it
// can see (it does not know the key, so its own code cannot hold it).
TEST(PageScripts, TransportSourceAndCallersNeverShowTheKey) {
  JsPage page;
  page.inject_bridge();
  // The hooks are put back, and seen is built, before any promise handler runs, so they watch only
  // the synchronous part of the two calls. The search for the key is done in C++ afterwards, which
  // keeps the key out of the page's own code.
  page.run(R"js(
    var texts = new Set(), looks = 0;
    var realToString = Function.prototype.toString, realStringify = JSON.stringify;
    function look(v) {
      looks++;
      try { texts.add(typeof v === 'function' ? realToString.call(v) : realStringify(v) + '|' + v); } catch (e) {}
    }
    function lookCallers(f) { for (var n = 0; f && n < 16; n++) { look(f); try { f = f.caller; } catch (e) { f = null; } } }
    var i = window.__ZARVO_INTERNALS__;
    Object.getOwnPropertyNames(i).forEach(function (n) { look(i[n]); });
    look(window.ipc.postMessage);
    var thenOf = Promise.prototype.then;
    Promise.prototype.then = function then(a, b) { look(a); look(b); lookCallers(then.caller); return thenOf.call(this, a, b); };
    var probe = function probe() { lookCallers(probe.caller); return 'v'; };
    Object.defineProperty(Object.prototype, 'headers', { configurable: true,
      get: function headers() { look(this); lookCallers(headers.caller); } });
    var realString = String;
    String = function S(v) { lookCallers(S.caller); look(v); return realString(v); };
    var realKeys = Object.keys;
    Object.keys = function keys(o) { look(o); lookCallers(keys.caller); return realKeys(o); };
    i.invoke('plugin:a|b', { toJSON: probe }, { headers: { A: { toString: probe } } });
    i.invoke('plugin:a|b', { y: { toJSON: probe }, get z() { return probe(); } });
    delete Object.prototype.headers;
    String = realString; Object.keys = realKeys; Promise.prototype.then = thenOf;
    var seen = realStringify(Array.from(texts));)js");
  EXPECT_EQ(page.run("posted.length"), "2");
  // These two checks guard against an empty pass: if the hooks stopped firing, the key would be
  // missing from seen for the wrong reason.
  EXPECT_EQ(page.run("looks > 20"), "true");
  std::string seen = page.run("seen");
  EXPECT_GT(seen.size(), 1000u);
  EXPECT_EQ(seen.find(key), std::string::npos);
}

TEST(PageScripts, UnknownCallbackIdWarnsWithTheId) {
  JsPage page;
  page.inject_bridge();
  page.run("window.__ZARVO_INTERNALS__.runCallback(4242, 1);");
  EXPECT_EQ(page.run("warnings.length === 1 && warnings[0].indexOf('4242') >= 0"), "true");
}

TEST(PageScripts, CallbacksRemovedBeforeTheirFirstRun) {
  JsPage page;
  page.inject_bridge();
  // The one-time callback takes 1 and is gone when 2 arrives; the other takes 3 and 4 until it is
  // unregistered, so 5 is dropped. Ids must be above zero and fit in 32 unsigned bits.
  EXPECT_EQ(page.run(R"js((function () {
      var i = window.__ZARVO_INTERNALS__, seen = [];
      var once = i.transformCallback(function (v) { seen.push(v); }, true);
      var kept = i.transformCallback(function (v) { seen.push(v); });
      i.runCallback(once, 1); i.runCallback(once, 2); i.runCallback(kept, 3); i.runCallback(kept, 4);
      i.unregisterCallback(kept); i.runCallback(kept, 5);
      return [seen, i.callbacks.size, once > 0 && once <= 4294967295];
    })())js"),
            "[[1,3,4],0,true]");
}

TEST(PageScripts, OtherPatternDropsTheCallWithAnError) {
  JsPage page;
  page.inject_bridge(false);
  page.run(render_core_bundle(false, "isolation"));
  // The fetch is set to succeed, so the zeros below mean that the call was dropped before either
  // transport, not that one of them failed.
  page.run("fetchAnswer = { headers: {}, body: '' }; window.__ZARVO_INTERNALS__.invoke('k');");
  EXPECT_EQ(page.run("[fetched.length, posted.length, errors.length]"), "[0,0,1]");
}

TEST(PageScripts, CallsWaitForTheDispatcherAndGoInOrder) {
  JsPage page;
  page.inject_bridge(false);
  // Only the core part: no dispatcher yet.
  std::string bundle = render_core_bundle(false, "brownfield");
  page.run("var sent = []; var internals = window.__ZARVO_INTERNALS__;");
  // The core part of the bundle is the third script in it.
  auto core_at = bundle.find("// The page's call API");
  // The core part is cut out by its text, from its opening comment to the first "})();" after it,
  // whose five characters are included. Rewording that comment in the bundle, or using the same
  // closing inside the core part, breaks this test.
  ASSERT_NE(core_at, std::string::npos);
  auto core_end = bundle.find("})();", core_at);
  page.run(bundle.substr(core_at, core_end + 5 - core_at));
  page.run("internals.invoke('first'); internals.invoke('second');");
  // Two waiting calls share one timer.
  EXPECT_EQ(page.run("[timers.length, sent.length]"), "[1,0]");
  page.run("timers[0]();");  // still no dispatcher: keep waiting
  EXPECT_EQ(page.run("sent.length"), "0");
  // Once ipc exists, the next tick sends the queue in call order and clears the interval, which is
  // why timers[0] reads null.
  page.run("Object.defineProperty(internals, 'ipc', { value: function (m) { sent.push(m.cmd); } }); timers[0]();");
  EXPECT_EQ(page.run("[sent, timers[0]]"), R"([["first","second"],null])");
}

TEST(PageScripts, FreezeOnlyWhenAsked) {
  EXPECT_EQ(render_core_bundle(false, "brownfield").find("Object.freeze(Object.prototype)"), std::string::npos);
  std::string frozen = render_core_bundle(true, "brownfield");
  // The freeze has to come before the rest of the bundle. If it were missing, find() would give
  // npos, the largest value, and this comparison would fail as well.
  EXPECT_LT(frozen.find("Object.freeze(Object.prototype)"), frozen.find("__ZARVO_PATTERN__"));
  // Asking for the freeze may only put text in front; the remainder must equal the unfrozen bundle
  // exactly.
  EXPECT_TRUE(frozen.ends_with(render_core_bundle(false, "brownfield")));
}

TEST(PageScripts, RenderingLeavesNoPlaceholder) {
  for (const std::string& script : {render_transport_script(key), render_metadata_script("a", "b"),
                                    render_core_bundle(false, "brownfield")})
    for (std::string_view token : {"__ZARVO_INVOKE_KEY_LITERAL__", "__ZARVO_WINDOW_LABEL__", "__ZARVO_WEBVIEW_LABEL__",
                                   "__ZARVO_PATTERN_NAME__"})
      EXPECT_EQ(script.find(token), std::string::npos) << token;
  // A missing token could also mean that it was replaced by nothing, so this checks that the key
  // itself arrived as a quoted literal.
  EXPECT_NE(render_transport_script(key).find(std::string("\"") + key + "\""), std::string::npos);
}

}  // namespace
}  // namespace zarvo
