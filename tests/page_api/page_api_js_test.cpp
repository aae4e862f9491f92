// The six page scripts in a bare JavaScript context with a recording
// stand-in for the bridge: what each defines on the page, and the command
// and arguments each public function sends.
#include <gtest/gtest.h>

#include <jsc/jsc.h>

#include <algorithm>
#include <set>
#include <string>
#include <tuple>

#include "call_expectations.hpp"
#include "context/page_scripts.hpp"
#include "context/permission_catalogues.hpp"
#include "js_page.hpp"

namespace zarvo {
namespace {

using testing::JsPage;
using json = nlohmann::json;

// Records every invoke as [key, arguments written as the transport writes
// them]; answers from "answers", refuses the keys of "failing".
constexpr const char* recording_bridge = R"js(
  var calls = [], answers = {}, failing = [], unregistered = [], constructed = [], settled = null;
  var nextCallback = 1;
  function ipcReplacer(key, value) {
    if (value === null || typeof value !== 'object') return value;
    if (value instanceof Map) return Object.fromEntries(value);
    if (value instanceof Uint8Array || value instanceof ArrayBuffer) return Array.from(new Uint8Array(value));
    if ('__ZARVO_TO_IPC_KEY__' in value) return value.__ZARVO_TO_IPC_KEY__();
    return value;
  }
  window.isZarvo = true;
  window.__ZARVO_INTERNALS__ = {
    plugins: { path: { sep: '/', delimiter: ':' } },
    metadata: { currentWindow: { label: 'main' }, currentWebview: { label: 'main' } },
    callbacks: new Map(),
    transformCallback: function (callback) { var id = nextCallback++; this.callbacks.set(id, callback); return id; },
    unregisterCallback: function (id) { this.callbacks.delete(id); },
    convertFileSrc: function (path, scheme) { return (scheme || 'asset') + '://localhost/' + encodeURIComponent(path); },
    invoke: function (cmd, payload) {
      calls.push([cmd, JSON.parse(JSON.stringify(payload === undefined ? {} : payload, ipcReplacer))]);
      if (failing.indexOf(cmd) !== -1) return Promise.reject('Command ' + cmd.split('|')[1] + ' not found');
      return Promise.resolve(cmd in answers ? answers[cmd] : null);
    }
  };
  window.__ZARVO_EVENT_PLUGIN_INTERNALS__ = {
    unregisterListener: function (event, id) { unregistered.push([event, id]); }
  };
  true;)js";

// Gives each test its own page with the recording bridge already in it. The record and the canned
// answers are JavaScript globals on that page (calls, answers, failing, unregistered, constructed,
// settled), so a test steers the bridge and reads it back by evaluating script text. Results come
// back as JSON text, which is why expected strings carry their own quotes.
class PageApi : public ::testing::Test {
 protected:
  // The bridge text ends in "true;", so any other result means it did not run to its end. A fatal
  // failure in SetUp keeps the test body from running.
  void SetUp() override { ASSERT_EQ(page.eval_ok(recording_bridge), "true"); }

  // Keeps the order of page_scripts(): the first script creates the API object, and the plug-in
  // scripts after it attach to that object. Each script ends in a line break, so the added "true"
  // stands on a line of its own and gives a known result. A failed assertion here leaves this
  // helper but not the test that called it.
  void inject_all() {
    for (std::string_view script : ferrowind::page_scripts()) {
      ASSERT_EQ(page.eval_ok(std::string(script) + "true"), "true");
    }
  }

  // Runs an expression to the end of its promise chain: JavaScriptCore runs
  // the pending jobs when an evaluation returns.
  std::string settle(const std::string& expression) {
    // Clearing settled first makes a chain that does not finish read as null instead of showing
    // the outcome of an earlier call. The expression runs inside a then callback, so an exception
    // thrown at once and a rejected promise both end as 'threw: …'.
    page.eval_ok("settled = null; Promise.resolve().then(function () { return " + expression +
                 "; }).then(function () { settled = 'ok'; }, function (e) { settled = 'threw: ' + e; }); true");
    // This has to be a second evaluation, because the first one returns its own value before the
    // pending jobs have set settled.
    return page.eval_ok("settled");
  }

  // GoogleTest builds a new fixture object for each test, so globals, callbacks and recorded calls
  // do not leak between tests.
  JsPage page;
};

TEST(PageScriptTexts, SixScriptsEachOneLineThatParses) {
  auto scripts = ferrowind::page_scripts();
  ASSERT_EQ(scripts.size(), 6u);
  zarvo::GObjectPtr<JSCContext> context(jsc_context_new());
  for (std::string_view script : scripts) {
    // An empty script would slip through the next check: find() gives npos, and size() - 1 wraps
    // round to the same value.
    ASSERT_FALSE(script.empty());
    // The first line break must also be the last character, which proves both that there is one
    // and that the script is a single line.
    EXPECT_EQ(script.find('\n'), script.size() - 1) << script.substr(0, 80);
    // Stays null for a script that parses. Otherwise the check hands over an exception that the
    // smart pointer below releases, and its message goes into the failure text.
    JSCException* raw_error = nullptr;
    JSCCheckSyntaxResult result = jsc_context_check_syntax(context.get(), script.data(), static_cast<gssize>(script.size()),
                                                           JSC_CHECK_SYNTAX_MODE_SCRIPT, "page", 1, &raw_error);
    zarvo::GObjectPtr<JSCException> error(raw_error);
    EXPECT_EQ(result, JSC_CHECK_SYNTAX_RESULT_SUCCESS)
        << (error ? jsc_exception_get_message(error.get()) : "") << " in " << script.substr(0, 80);
  }
}

TEST_F(PageApi, TheApiObjectHasTheTwelveModulesInOrderAndNoPluginAmongThem) {
  inject_all();
  // Object.keys lists enumerable properties in the order they were added, so this pins the order
  // too. The plug-in scripts have run by now, but their properties are not enumerable and so do
  // not show up.
  EXPECT_EQ(page.eval_ok("Object.keys(window.__ZARVO__)"),
            R"(["app","core","dpi","event","image","menu","mocks","path","tray","webview","webviewWindow","window"])");
  // Identity, not equality: both names must lead to one object, or a property attached through one
  // would be missing from the other.
  EXPECT_EQ(page.eval_ok("window.__ZARVO__ === __ZARVO_IIFE__"), "true");
  EXPECT_EQ(page.eval_ok("Object.keys(window.__ZARVO__.mocks).length"), "0");
}

TEST_F(PageApi, PluginPropertiesAreValueOnlyAndStay) {
  inject_all();
  const std::pair<const char*, const char*> plugins[] = {
      {"clipboardManager", "__ZARVO_PLUGIN_CLIPBOARD_MANAGER__"}, {"notification", "__ZARVO_PLUGIN_NOTIFICATION__"},
      {"opener", "__ZARVO_PLUGIN_OPENER__"},                      {"process", "__ZARVO_PLUGIN_PROCESS__"},
      {"updater", "__ZARVO_PLUGIN_UPDATER__"}};
  for (auto [property, global] : plugins) {
    std::string p = std::string("'") + property + "'";
    // Reads the property's flags directly and checks that its value is the very object the plug-in
    // script left in its own global.
    EXPECT_EQ(page.eval_ok("(function () { var d = Object.getOwnPropertyDescriptor(__ZARVO__, " + p +
                           "); return [d.writable, d.enumerable, d.configurable, d.value === " + global + "]; })()"),
              "[false,false,false,true]")
        << property;
    // Outside strict mode, writing to a read-only property is silently ignored and deleting a
    // non-configurable one yields false, so the expected pair is [false, true].
    EXPECT_EQ(page.eval_ok("(function () { var before = __ZARVO__[" + p + "]; __ZARVO__[" + p +
                           "] = 1; var deleted = delete __ZARVO__[" + p + "]; return [deleted, __ZARVO__[" + p +
                           "] === before]; })()"),
              "[false,true]")
        << property;
    // In strict mode the same delete throws a TypeError, which eval reports as no value. The
    // directive counts only as the first statement of the evaluated text.
    EXPECT_EQ(page.eval("'use strict'; delete __ZARVO__[" + p + "]"), std::nullopt) << property;
  }
}

TEST_F(PageApi, WithoutTheApiObjectThePluginScriptsAttachNothing) {
  auto scripts = ferrowind::page_scripts();
  // Dropping the first script leaves out the one that creates __ZARVO__, so the plug-in scripts
  // meet a window without it.
  for (std::string_view script : scripts.subspan(1)) ASSERT_EQ(page.eval_ok(std::string(script) + "true"), "true");
  EXPECT_EQ(page.eval_ok("[typeof __ZARVO_PLUGIN_CLIPBOARD_MANAGER__, typeof __ZARVO_PLUGIN_NOTIFICATION__, "
                         "typeof __ZARVO_PLUGIN_OPENER__, typeof __ZARVO_PLUGIN_PROCESS__, "
                         "typeof __ZARVO_PLUGIN_UPDATER__, '__ZARVO__' in window]"),
            R"(["undefined","undefined","undefined","undefined","undefined",false])");
  // typeof gives "undefined" both for a missing variable and for one without a value. This line
  // tells them apart: the script did declare its global, then stopped at the guard without filling
  // it.
  EXPECT_EQ(page.eval_ok("'__ZARVO_PLUGIN_OPENER__' in window"), "true");
  EXPECT_EQ(page.eval_ok("calls.length"), "0");
}

// Presence is the test: an API object that is not an object still lets the
// scripts build their APIs, with nothing to attach them to.
TEST_F(PageApi, AnUndefinedApiPropertyPassesTheGuard) {
  // The property now exists with the value undefined, so a test with "in" succeeds where a test of
  // the value would not.
  page.eval_ok("window.__ZARVO__ = undefined; true");
  auto scripts = ferrowind::page_scripts();
  for (std::string_view script : scripts.subspan(1)) ASSERT_EQ(page.eval_ok(std::string(script) + "true"), "true");
  // The expected null in third place is undefined as JSON writes it inside an array.
  EXPECT_EQ(page.eval_ok("[typeof __ZARVO_PLUGIN_OPENER__.openUrl, typeof __ZARVO_PLUGIN_UPDATER__.check, "
                         "window.__ZARVO__]"),
            R"(["function","function",null])");
}

TEST_F(PageApi, EachFunctionSendsItsCommandWithItsArguments) {
  const auto cases = testing::load_api_call_cases(PAGE_API_CALLS_JSON);
  ASSERT_FALSE(cases.empty());
  for (const auto& c : cases) {
    // A page for each case restarts the callback ids at 1 and empties the record, so one call's
    // traffic cannot be counted towards the next.
    JsPage fresh;
    ASSERT_EQ(fresh.eval_ok(recording_bridge), "true");
    for (std::string_view script : ferrowind::page_scripts()) fresh.eval_ok(std::string(script));
    // Has to come before the call below, since the bridge looks up answers and refusals at the
    // moment a command is sent.
    fresh.eval_ok("answers = " + c.answers.dump() + "; failing = " + c.failing.dump() + "; true");
    // The same chain as in settle(), which works on the fixture's page and not on this fresh one.
    fresh.eval_ok("Promise.resolve().then(function () { return " + c.call +
                  "; }).then(function () { settled = 'ok'; }, function (e) { settled = 'threw: ' + e; }); true");
    // The bridge starts settled at null, so a call whose promise is still open fails here as well
    // as one that threw.
    EXPECT_EQ(fresh.eval_ok("settled"), "\"ok\"") << c.call;
    json sent = json::parse(fresh.eval_ok("calls"));
    EXPECT_TRUE(testing::matches_expected(c.calls, sent)) << c.call << "\n  sent:     " << sent.dump()
                                                          << "\n  expected: " << c.calls.dump();
  }
}

// Every key the table expects is a command of the catalogues, except the
// camel-case retry of the back-button listener and the notification
// plug-in's channel list.
TEST(PageApiTable, KeysAreCatalogueCommands) {
  // Keys the page sends although no catalogue lists them. A new entry here takes that key out of
  // the check below.
  const std::set<std::string> outside = {"plugin:app|registerListener", "plugin:notification|list"};
  std::set<std::string> catalogue;
  for (const auto& data : ferrowind::catalogue_data()) {
    // Catalogues of built-in modules carry a "core:" prefix of five characters that command keys
    // do not have: "core:window" with the command show becomes "plugin:window|show". Other names
    // are used as they are.
    std::string_view module = data.name.starts_with("core:") ? data.name.substr(5) : data.name;
    for (std::string_view command : data.commands) {
      catalogue.insert("plugin:" + std::string(module) + "|" + std::string(command));
    }
  }
  for (const auto& c : testing::load_api_call_cases(PAGE_API_CALLS_JSON)) {
    for (const auto& sent : c.calls) {
      std::string key = sent[0];
      if (outside.contains(key)) continue;
      EXPECT_TRUE(catalogue.contains(key)) << key;
    }
  }
}

TEST_F(PageApi, PathSeparatorsComeFromThePathModulesPageData) {
  inject_all();
  // Replaced after injection on purpose: the new values show up only if sep() and delimiter() read
  // the page data at each call instead of keeping a copy from load time.
  page.eval_ok("__ZARVO_INTERNALS__.plugins.path = { sep: '|', delimiter: ';' }; true");
  EXPECT_EQ(page.eval_ok("[__ZARVO__.path.sep(), __ZARVO__.path.delimiter()]"), R"(["|",";"])");
  EXPECT_EQ(page.eval_ok("calls.length"), "0");
}

TEST_F(PageApi, UnlistenDropsThePagesCallbackThenTellsTheShell) {
  inject_all();
  // The bridge's answer to listen is the event id, so 7 must come back in both records below.
  page.eval_ok("answers['plugin:event|listen'] = 7; true");
  EXPECT_EQ(settle("__ZARVO__.event.listen('update-ready', function () {}).then(function (stop) { return stop(); })"),
            "\"ok\"");
  EXPECT_EQ(page.eval_ok("unregistered"), R"([["update-ready",7]])");
  // calls[0] is the listen request, so the request to stop is the second entry.
  EXPECT_EQ(page.eval_ok("calls[1]"), R"(["plugin:event|unlisten",{"event":"update-ready","eventId":7}])");
}

TEST_F(PageApi, ChannelDeliversMessagesInIndexOrderAndEndsAfterTheCount) {
  inject_all();
  // Messages arrive as 1, end, 0. The 'b' with index 1 waits until 'a' with index 0 is in, then
  // both are delivered. The end marker carries index 3, the number of messages sent, so it has to
  // wait for the message with index 2.
  page.eval_ok(R"js(var got = [];
    var channel = new __ZARVO__.core.Channel(function (m) { got.push(m); });
    var run = __ZARVO_INTERNALS__.callbacks.get(channel.id);
    run({ message: 'b', index: 1 }); run({ end: true, index: 3 }); run({ message: 'a', index: 0 });
    true)js");
  EXPECT_EQ(page.eval_ok("[got, __ZARVO_INTERNALS__.callbacks.has(channel.id)]"), R"([["a","b"],true])");
  page.eval_ok("run({ message: 'c', index: 2 }); true");
  // The third message completes the count, and the channel then removes its own callback from the
  // page's table.
  EXPECT_EQ(page.eval_ok("[got, __ZARVO_INTERNALS__.callbacks.has(channel.id)]"), R"([["a","b","c"],false])");
}

// A listener request that is refused for good leaves no callback behind.
TEST_F(PageApi, ARefusedListenerRequestDropsItsChannel) {
  inject_all();
  // Each row holds the refused keys, the function to call and the error it must pass on. The
  // back-button row refuses both spellings, because the page tries the camel-case one after the
  // first refusal; the error it reports is that of the second attempt.
  const std::tuple<const char*, const char*, const char*> rows[] = {
      {"['plugin:app|register_listener', 'plugin:app|registerListener']", "__ZARVO__.app.onBackButtonPress",
       R"("threw: Command registerListener not found")"},
      {"['plugin:notification|register_listener']", "__ZARVO__.notification.onAction",
       R"("threw: Command register_listener not found")"},
      {"['plugin:notification|register_listener']", "__ZARVO__.notification.onNotificationReceived",
       R"("threw: Command register_listener not found")"},
  };
  for (auto [refused, listen, thrown] : rows) {
    // Each row replaces the whole list of refusals. The name before is assigned without a
    // declaration, which makes it a global that the later evaluation can read.
    page.eval_ok(std::string("failing = ") + refused + "; before = __ZARVO_INTERNALS__.callbacks.size; true");
    EXPECT_EQ(settle(std::string(listen) + "(function () {})"), thrown) << listen;
    // Compares with the count taken earlier, so callbacks registered by anything else do not
    // matter.
    EXPECT_EQ(page.eval_ok("__ZARVO_INTERNALS__.callbacks.size - before"), "0") << listen;
  }
}

// Showing and permission go through the page's notification constructor.
class NotificationApi : public PageApi {
 protected:
  void SetUp() override {
    PageApi::SetUp();
    ASSERT_EQ(page.eval_ok(R"js(
      window.Notification = function (title, options) { constructed.push([title, options === undefined ? null : options]); };
      window.Notification.permission = 'default';
      window.Notification.requestPermission = function () { constructed.push('asked'); return Promise.resolve('granted'); };
      true)js"),
              "true");
    inject_all();
  }
};

TEST_F(NotificationApi, SendNotificationConstructsThePagesNotification) {
  page.eval_ok("__ZARVO__.notification.sendNotification('plain'); "
               "__ZARVO__.notification.sendNotification({ title: 'T', body: 'B' }); true");
  // A plain string becomes the title with no options, recorded as null. An object supplies the
  // title and is also passed on whole as the options.
  EXPECT_EQ(page.eval_ok("constructed"), R"([["plain",null],["T",{"title":"T","body":"B"}]])");
  EXPECT_EQ(page.eval_ok("calls.length"), "0");
}

TEST_F(NotificationApi, RequestPermissionAnswersWhatTheConstructorAnswers) {
  EXPECT_EQ(settle("__ZARVO__.notification.requestPermission().then(function (a) { answered = a; })"), "\"ok\"");
  EXPECT_EQ(page.eval_ok("[answered, constructed, calls.length]"), R"(["granted",["asked"],0])");
}

TEST_F(NotificationApi, IsPermissionGrantedAsksOnlyWhileThePermissionIsDefault) {
  // Each row gives the page's permission, the expected answer and the expected traffic. The bridge
  // would answer true in all three rows, so the false for 'denied' can only come from the page's
  // own value.
  const std::tuple<const char*, const char*, const char*> rows[] = {
      {"'granted'", "true", "[]"},
      {"'denied'", "false", "[]"},
      {"'default'", "true", R"([["plugin:notification|is_permission_granted",{}]])"},
  };
  for (auto [permission, answer, sent] : rows) {
    // The record is emptied for each row, since the last check compares it as a whole.
    page.eval_ok(std::string("calls = []; answers['plugin:notification|is_permission_granted'] = true; "
                             "window.Notification.permission = ") + permission + "; true");
    EXPECT_EQ(settle("__ZARVO__.notification.isPermissionGranted().then(function (a) { answered = a; })"), "\"ok\"");
    EXPECT_EQ(page.eval_ok("answered"), answer) << permission;
    EXPECT_EQ(page.eval_ok("calls"), sent) << permission;
  }
}

TEST_F(PageApi, UpdaterCheckWithoutAnOfferAnswersNull) {
  inject_all();
  // No answer is set for the updater, so the bridge resolves the check with null.
  EXPECT_EQ(settle("__ZARVO__.updater.check().then(function (u) { answered = u; })"), "\"ok\"");
  // The name answered is not declared anywhere, so reading it would throw if the callback had not
  // run. A null here is therefore the real answer.
  EXPECT_EQ(page.eval_ok("answered"), "null");
}

}  // namespace
}  // namespace zarvo
