// The notification plug-in without a desktop: its commands and answers, the
// reading of its options, and its page script in a bare JavaScript context
// whose invoke records the calls.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "plugins/notification/notification_options.hpp"
#include "plugins/notification/notification_plugin.hpp"
#include "tests/events/js_page.hpp"
#include "tests/support/module_rig.hpp"

namespace zarvo {
namespace {

using test_rig::Answer;

// Both commands are called with a null view and an empty body, so the answers cannot depend on the
// calling page or on arguments. The expected text is JSON: the string answer carries its own
// quotes, the boolean does not.
TEST(NotificationPlugin, PermissionIsAlwaysGranted) {
  test_rig::ModuleRig rig;
  NotificationPlugin plugin;
  EXPECT_EQ(plugin.name(), "notification");
  EXPECT_EQ(rig.call(plugin, nullptr, "request_permission", "{}"), Answer::ok("\"granted\""));
  EXPECT_EQ(rig.call(plugin, nullptr, "is_permission_granted", "{}"), Answer::ok("true"));
}

// The answer depends on the arguments alone. With a title given it is null, although the bus
// address set here names a socket path that does not exist, so a failed delivery does not show in
// the answer. The variable stays set for the rest of the process.
TEST(NotificationPlugin, NotifyAnswersNullOrItsArgumentError) {
  // The notification task finds no service here.
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
  test_rig::ModuleRig rig;
  NotificationPlugin plugin;
  EXPECT_EQ(rig.call(plugin, nullptr, "notify", R"({"options": {"title": "T"}})"), Answer::ok("null"));
  // A missing key and a null one fail differently: the first is reported by name as a missing
  // required key, the second reaches the type check and is reported as the wrong type.
  EXPECT_EQ(rig.call(plugin, nullptr, "notify", "{}"),
            Answer::error("invalid args `options` for command `notify`: command notify missing required key options"));
  EXPECT_EQ(rig.call(plugin, nullptr, "notify", R"({"options": null})"),
            Answer::error("invalid args `options` for command `notify`: invalid type: null, expected struct "
                          "NotificationOptions"));
}

// An empty result means the plug-in did not take the command at all, which is different from
// taking it and answering with an error.
TEST(NotificationPlugin, TheOtherGrantedCommandsAreNotHandled) {
  test_rig::ModuleRig rig;
  NotificationPlugin plugin;
  for (const char* command :
       {"batch", "cancel", "check_permissions", "create_channel", "delete_channel", "get_active", "get_pending",
        "list_channels", "permission_state", "register_action_types", "register_listener", "remove_active", "show"})
    EXPECT_FALSE(rig.call(plugin, nullptr, command, "{}").has_value()) << command;
}

// The document gives well-typed values to many keys, one of them unknown, and the read must still
// succeed. An unknown key is passed over, not refused.
TEST(NotificationOptions, OnlyTitleBodyIconAndSoundAreKept) {
  auto options = read_notification_options(nlohmann::json::parse(R"({
    "id": -7, "channelId": "c", "title": "T", "body": "B", "schedule": {"at": 1}, "largeBody": "L",
    "summary": "S", "actionTypeId": "a", "group": "g", "groupSummary": true, "sound": "bell",
    "inboxLines": ["x", "y"], "icon": "dialog-information", "largeIcon": "l", "iconColor": "#fff",
    "attachments": [{"id": "1"}], "extra": {"k": 1}, "ongoing": false, "autoCancel": true, "silent": false,
    "unknown": [1, 2]})"));
  ASSERT_TRUE(options) << options.error();
  EXPECT_EQ(options->title, "T");
  EXPECT_EQ(options->body, "B");
  EXPECT_EQ(options->icon, "dialog-information");
  EXPECT_EQ(options->sound, "bell");

  // Null counts as absent, even for `id` and `silent`, whose other values are checked for their
  // type.
  auto empty = read_notification_options(nlohmann::json::parse(R"({"title": null, "id": null, "silent": null})"));
  ASSERT_TRUE(empty) << empty.error();
  EXPECT_FALSE(empty->title);
  EXPECT_FALSE(empty->sound);
}

// Keys whose values are not kept are still checked, so one bad value refuses the whole document.
TEST(NotificationOptions, EveryKeyIsCheckedForItsType) {
  struct Case {
    const char* options;
    const char* reason;
  };
  // A number of the right type but out of range is an invalid value: 2147483648 is one more than
  // the largest i32, 2147483647. The other rows are invalid types. For a list the error names the
  // offending element, so `["a", 2]` reports the integer 2.
  const Case cases[] = {
      {R"({"id": 2147483648})", "invalid value: integer `2147483648`, expected i32"},
      {R"({"id": "1"})", "invalid type: string \"1\", expected i32"},
      {R"({"title": 1})", "invalid type: integer `1`, expected a string"},
      {R"({"channelId": false})", "invalid type: boolean `false`, expected a string"},
      {R"({"groupSummary": "yes"})", "invalid type: string \"yes\", expected a boolean"},
      {R"({"silent": 0})", "invalid type: integer `0`, expected a boolean"},
      {R"({"inboxLines": ["a", 2]})", "invalid type: integer `2`, expected a string"},
      {R"({"inboxLines": "a"})", "invalid type: string \"a\", expected a sequence"},
      {R"({"attachments": [1]})", "invalid type: integer `1`, expected a map"},
      {R"({"extra": []})", "invalid type: sequence, expected a map"},
      {R"({"schedule": "soon"})", "invalid type: string \"soon\", expected a map"},
      {R"([])", "invalid type: sequence, expected struct NotificationOptions"},
  };
  for (const auto& c : cases) {
    auto read = read_notification_options(nlohmann::json::parse(c.options));
    ASSERT_FALSE(read) << c.options;
    EXPECT_EQ(read.error(), c.reason) << c.options;
  }
}

// The page script, wrapped as the bridge wraps it, over an invoke that
// records each call and answers from a table.
class NotificationPage : public ::testing::Test {
 protected:
  // The argument is pasted into the script as a JavaScript literal, so "true" becomes a boolean
  // and "null" becomes null. The recording invoke has to be in place before the page script runs,
  // because that script asks for the permission while it loads.
  void load(const char* granted_answer) {
    page->eval_ok(std::string(R"js(
      window.calls = [];
      window.answers = {'plugin:notification|is_permission_granted': )js") + granted_answer + R"js(,
                        'plugin:notification|request_permission': 'granted'};
      window.__ZARVO_INTERNALS__.invoke = function (cmd, args) {
        calls.push({cmd: cmd, args: args === undefined ? null : args});
        return Promise.resolve(answers[cmd]);
      };
      true;)js");
    auto script = plugin.page_init_script();
    ASSERT_TRUE(script);
    // A placeholder left in the text would mean that the script was handed out before its template
    // was filled.
    ASSERT_EQ(script->find("__TEMPLATE_windows__"), std::string::npos);
    // Inside the function wrapper, names the script declares stay local, so `Notification` is
    // visible to later calls only if the script puts it on the global object.
    ASSERT_EQ(page->eval_ok("(function () { " + *script + " })(); true;"), "true");
  }
  NotificationPlugin plugin;
  // Held by pointer so that a test can replace the page with a fresh context and load the script
  // again.
  std::unique_ptr<testing::JsPage> page = std::make_unique<testing::JsPage>();
};

// The title is written into the page's own options object, which is then frozen; without options,
// a new object with just the title is sent. Clearing `calls` first drops what the script recorded
// while loading.
TEST_F(NotificationPage, TheConstructorSendsThePagesFrozenOptionsWithTheTitle) {
  load("true");
  EXPECT_EQ(page->eval_ok(R"js(
    calls.length = 0;
    var mine = {body: 'B'};
    new Notification('T', mine);
    new Notification('Only');
    [calls, Object.isFrozen(mine), mine.title];)js"),
            R"([[{"cmd":"plugin:notification|notify","args":{"options":{"body":"B","title":"T"}}},)"
            R"({"cmd":"plugin:notification|notify","args":{"options":{"title":"Only"}}}],true,"T"])");
}

TEST_F(NotificationPage, PermissionFollowsTheLoadTimeQueryAndIsReadOnly) {
  struct Case {
    const char* answer;
    const char* permission;
  };
  for (const Case& c : {Case{"true", "\"granted\""}, Case{"false", "\"denied\""}, Case{"null", "\"default\""}}) {
    // A new context for each case, so the permission stored by the previous one cannot carry over.
    page = std::make_unique<testing::JsPage>();
    load(c.answer);
    EXPECT_EQ(page->eval_ok("Notification.permission"), c.permission) << c.answer;
  }
  // This runs on the last page of the loop. The assignment has to throw a real Error, not be
  // ignored, and the key list shows that both members are enumerable, in this order.
  EXPECT_EQ(page->eval_ok(R"js(
    var thrown = null;
    try { Notification.permission = 'granted'; } catch (e) { thrown = [e instanceof Error, e.message]; }
    [thrown, Object.keys(Notification)];)js"),
            R"([[true,"Readonly property"],["requestPermission","permission"]])");
}

// The promise passes on the raw answer, while the stored permission knows no prompt state:
// 'prompt-with-rationale' is stored as "default" and 'denied' as it is.
TEST_F(NotificationPage, RequestPermissionStoresPromptsAsDefault) {
  load("null");
  // Promise callbacks run after the script that registered them, so they push into the global
  // `seen`, which a later evaluation reads.
  EXPECT_EQ(page->eval_ok(R"js(
    var seen = [];
    answers['plugin:notification|request_permission'] = 'prompt-with-rationale';
    Notification.requestPermission().then(function (a) { seen.push([a, Notification.permission]); });
    true;)js"),
            "true");
  EXPECT_EQ(page->eval_ok(R"js(
    answers['plugin:notification|request_permission'] = 'denied';
    Notification.requestPermission().then(function (a) { seen.push([a, Notification.permission]); });
    true;)js"),
            "true");
  EXPECT_EQ(page->eval_ok("seen"), R"([["prompt-with-rationale","default"],["denied","denied"]])");
}

}  // namespace
}  // namespace zarvo
