// The menu module's commands without a window: objects, ids, tables,
// containers, errors, handlers and clicks.  Menu bars are recorded for
// windows without GTK objects; what they show is the GUI test's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "modules/menu_module.hpp"
#include "shell/core/channel_queue.hpp"
#include "shell/core/image_record.hpp"
#include "tests/support/module_rig.hpp"

namespace zarvo {
namespace {

using nlohmann::json;
using test_rig::Answer;

// The value is pasted in as script text without quoting, so callers pass a whole object literal,
// such as { message: "open", index: 0 }. The result must match the recorded script character for
// character, spaces included.
std::string callback_script(int callback, const std::string& value) {
  return "window.__ZARVO_INTERNALS__.runCallback(" + std::to_string(callback) + ", " + value + ")";
}

// Every test gets a new fixture, so the resource table, the recorded scripts and the registered
// handlers start afresh. The helpers build on one another: call sends a command, ok and error also
// check the kind of answer, and make and child_ids go through ok.
class MenuCommands : public ::testing::Test {
 protected:
  // Static because it runs while the first member is being initialised, before the fixture is
  // complete. The name set here is the one expected later in "About Ferrowind".
  static ShellContext named_context() {
    auto context = test_rig::test_context();
    context.package_identity.name = "Ferrowind";
    return context;
  }

  // The channel queue is put into the shared state before setup runs, so it is there for setup and
  // for every command after it.
  MenuCommands() : rig(named_context()), view(rig.add_view("main", "main")), module(make_menu_module()) {
    rig.manager->state().manage(std::make_shared<ChannelQueue>());
    EXPECT_TRUE(module->setup(rig.app, nullptr));
  }

  // A command that gives no answer is recorded as a failure, and a placeholder answer is returned
  // so that the caller has something to inspect.
  Answer call(const std::string& command, json body) {
    auto answer = rig.call(*module, view, command, std::move(body));
    EXPECT_TRUE(answer) << command;
    return answer.value_or(Answer::none());
  }
  // An answer of the wrong kind is reported with its text and becomes a null value, so an error
  // message is never mistaken for a result.
  json ok(const std::string& command, json body) {
    auto answer = call(command, std::move(body));
    EXPECT_EQ(answer.kind, BridgeReply::Kind::ok_json) << command << ": " << answer.json;
    return answer.kind == BridgeReply::Kind::ok_json ? json::parse(answer.json) : json();
  }
  // The message arrives as a JSON string; parsing it removes the quotes and escapes, so tests can
  // compare plain text.
  std::string error(const std::string& command, json body) {
    auto answer = call(command, std::move(body));
    EXPECT_EQ(answer.kind, BridgeReply::Kind::error) << command << ": " << answer.json;
    return json::parse(answer.json).get<std::string>();
  }
  // [rid, id] of a new object; the handler channel is `callback`.
  json make(const std::string& kind, json options, int callback = 1) {
    // Options are passed on as given, including null. A callback of 31 is sent as
    // "__CHANNEL__:31"; tests that look at the scripts choose their own numbers to tell channels
    // apart.
    return ok("new", {{"kind", kind}, {"options", options}, {"handler", "__CHANNEL__:" + std::to_string(callback)}});
  }
  // The kind must be the container's own, so submenus need "Submenu" passed in. Asking for the
  // items adds an entry to the view's resource table for each child, so a call to this helper
  // between two size checks would change the count.
  std::vector<std::string> child_ids(const json& menu, const std::string& kind = "Menu") {
    std::vector<std::string> ids;
    for (const auto& ref : ok("items", {{"rid", menu[0]}, {"kind", kind}})) ids.push_back(ref[1]);
    return ids;
  }
  // Hands the event straight to the module, so the item need not be on screen or even belong to a
  // menu.
  void click(const std::string& id) {
    module->on_run_event(rig.app, RunEvent{RunEventKind::menu, "", id});
  }

  // Declared before the view and the module because the view is created from it. Being first, it
  // is also destroyed last.
  test_rig::ModuleRig rig;
  std::shared_ptr<test_rig::RecordingView> view;
  std::shared_ptr<Module> module;
};

TEST_F(MenuCommands, NewItemWithNullOptionsIsEmptyEnabledWithAGeneratedId) {
  const json item = make("MenuItem", nullptr);
  ASSERT_EQ(item.size(), 2u);
  const std::string id = item[1];
  // Needed beside the digit check, which an empty id would pass as well.
  EXPECT_FALSE(id.empty());
  EXPECT_EQ(id.find_first_not_of("0123456789"), std::string::npos);
  EXPECT_EQ(ok("text", {{"rid", item[0]}, {"kind", "MenuItem"}}), "");
  EXPECT_EQ(ok("is_enabled", {{"rid", item[0]}, {"kind", "MenuItem"}}), true);

  const json next = make("Check", {{"text", "Wrap"}});
  // Compared as numbers, because as text "10" would sort before "9". The ids rise across kinds:
  // the later Check gets a greater one than the MenuItem.
  EXPECT_GT(std::stoull(next[1].get<std::string>()), std::stoull(id));
  EXPECT_EQ(ok("is_checked", {{"rid", next[0]}}), false);
  EXPECT_EQ(make("MenuItem", {{"id", "save"}})[1], "save");
}

TEST_F(MenuCommands, IconItemWithoutAnIconIsMade) {
  const json item = make("Icon", {{"text", "Me"}});
  EXPECT_EQ(ok("text", {{"rid", item[0]}, {"kind", "Icon"}}), "Me");
  EXPECT_EQ(ok("set_icon", {{"rid", item[0]}, {"kind", "Icon"}, {"icon", "Folder"}}), nullptr);
  EXPECT_EQ(ok("set_icon", {{"rid", item[0]}, {"kind", "Icon"}, {"icon", nullptr}}), nullptr);
}

// The window and help menus have fixed ids, so they can be found by id as well as by position. A
// reference to a child is [rid, id, kind], which is why the indexes 0, 1 and 2 recur below.
TEST_F(MenuCommands, DefaultMenuHasEditWindowAndHelp) {
  const json menu = ok("create_default", json::object());
  const json children = ok("items", {{"rid", menu[0]}, {"kind", "Menu"}});
  ASSERT_EQ(children.size(), 3u);
  for (const auto& child : children) EXPECT_EQ(child[2], "Submenu");
  EXPECT_EQ(children[1][1], "__zarvo_window_menu__");
  EXPECT_EQ(children[2][1], "__zarvo_help_menu__");
  EXPECT_EQ(ok("text", {{"rid", children[0][0]}, {"kind", "Submenu"}}), "Edit");
  const json help = ok("items", {{"rid", children[2][0]}, {"kind", "Submenu"}});
  ASSERT_EQ(help.size(), 1u);
  EXPECT_EQ(help[0][2], "Predefined");
  EXPECT_EQ(ok("text", {{"rid", help[0][0]}, {"kind", "Predefined"}}), "About Ferrowind");
  EXPECT_EQ(child_ids(children[0], "Submenu").size(), 7u);
  // Only direct children are searched.
  EXPECT_EQ(ok("get", {{"rid", menu[0]}, {"kind", "Menu"}, {"id", help[0][1]}}), nullptr);
  const json found = ok("get", {{"rid", menu[0]}, {"kind", "Menu"}, {"id", "__zarvo_help_menu__"}});
  EXPECT_EQ(found[1], "__zarvo_help_menu__");
  EXPECT_EQ(found[2], "Submenu");
}

// Prepending acts as if each entry in turn went to the front: a, then b a, then c b a, all before
// old. Inserting at 0 moves the position on with each entry, so a, b and c land at 0, 1 and 2.
// Position 99 in a submenu of four entries is not an error and means the end.
TEST_F(MenuCommands, PrependReversesInsertKeepsOrderAndPositionsBeyondTheEndAppend) {
  const json items = json::array({{{"id", "a"}, {"text", "A"}}, {{"id", "b"}, {"text", "B"}}, {{"id", "c"}, {"text", "C"}}});
  const json menu = make("Menu", {{"items", json::array({{{"id", "old"}, {"text", "Old"}}})}});
  EXPECT_EQ(ok("prepend", {{"rid", menu[0]}, {"kind", "Menu"}, {"items", items}}), nullptr);
  EXPECT_EQ(child_ids(menu), (std::vector<std::string>{"c", "b", "a", "old"}));

  const json other = make("Submenu", {{"text", "S"}, {"items", json::array({{{"id", "old"}, {"text", "Old"}}})}});
  EXPECT_EQ(ok("insert", {{"rid", other[0]}, {"kind", "Submenu"}, {"items", items}, {"position", 0}}), nullptr);
  EXPECT_EQ(child_ids(other, "Submenu"), (std::vector<std::string>{"a", "b", "c", "old"}));
  ok("insert", {{"rid", other[0]}, {"kind", "Submenu"}, {"items", json::array({{{"id", "end"}, {"text", "E"}}})},
                {"position", 99}});
  EXPECT_EQ(child_ids(other, "Submenu").back(), "end");
}

// Append is not all or nothing. Entries go in one by one; the third names an id that is not in the
// table, so the command stops there, the first two stay and the fourth is never added.
TEST_F(MenuCommands, AppendKeepsTheEntriesBeforeTheFirstFailingOne) {
  const json menu = make("Menu", nullptr);
  const std::string text = error("append", {{"rid", menu[0]}, {"kind", "Menu"},
                                            {"items", json::array({{{"id", "1st"}, {"text", "1"}},
                                                                   {{"id", "2nd"}, {"text", "2"}},
                                                                   json::array({4242, "MenuItem"}),
                                                                   {{"id", "4th"}, {"text", "4"}}})}});
  EXPECT_EQ(text, "The resource id 4242 is invalid.");
  EXPECT_EQ(child_ids(menu), (std::vector<std::string>{"1st", "2nd"}));
}

// Making the menu adds one entry for the menu itself and none for its two children. Each "items"
// call then adds two, which gives 1 + 2 + 2 = 5 in the end.
TEST_F(MenuCommands, EveryHandBackIsANewTableEntryButSpecObjectsAreNot) {
  const auto before = view->resources().size();
  const json menu = make("Menu", {{"items", json::array({{{"text", "x"}}, {{"item", "Copy"}}})}});
  EXPECT_EQ(view->resources().size(), before + 1);
  const json first = ok("items", {{"rid", menu[0]}, {"kind", "Menu"}});
  const json second = ok("items", {{"rid", menu[0]}, {"kind", "Menu"}});
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[1][2], "Predefined");
  // The two rids differ although both lead to the same child, which the equal id shows. A rid
  // therefore cannot be used to tell whether two references mean the same item.
  EXPECT_NE(first[0][0], second[0][0]);
  EXPECT_EQ(first[0][1], second[0][1]);
  EXPECT_EQ(view->resources().size(), before + 5);
}

TEST_F(MenuCommands, RemoveAndRemoveAt) {
  const json menu = make("Menu", {{"items", json::array({{{"id", "k"}, {"text", "Keep"}}})}});
  const json loose = make("MenuItem", {{"text", "Loose"}});
  // The loose item exists in the table but has not been appended yet, so this fails on membership
  // and not on lookup.
  EXPECT_EQ(error("remove", {{"rid", menu[0]}, {"kind", "Menu"}, {"item", {loose[0], "MenuItem"}}}),
            "menu error: This menu item is not a child of this `Menu` or `Submenu`");
  ok("append", {{"rid", menu[0]}, {"kind", "Menu"}, {"items", json::array({{loose[0], "MenuItem"}})}});
  EXPECT_EQ(ok("remove", {{"rid", menu[0]}, {"kind", "Menu"}, {"item", {loose[0], "MenuItem"}}}), nullptr);
  // The child's own entry stays.
  EXPECT_EQ(ok("text", {{"rid", loose[0]}, {"kind", "MenuItem"}}), "Loose");
  EXPECT_EQ(child_ids(menu), std::vector<std::string>{"k"});

  // One child is left, so position 1 is just past the end. That answers null instead of an error
  // and removes nothing.
  EXPECT_EQ(ok("remove_at", {{"rid", menu[0]}, {"kind", "Menu"}, {"position", 1}}), nullptr);
  const json removed = ok("remove_at", {{"rid", menu[0]}, {"kind", "Menu"}, {"position", 0}});
  EXPECT_EQ(removed[1], "k");
  EXPECT_EQ(removed[2], "MenuItem");
  // The removed item comes back under a usable rid with its text intact, so taking it out of the
  // menu does not destroy it.
  EXPECT_EQ(ok("text", {{"rid", removed[0]}, {"kind", "MenuItem"}}), "Keep");
  EXPECT_TRUE(child_ids(menu).empty());
}

// The table lookup checks the kind along with the number. An entry of another kind gives the same
// message as a number that is not there at all.
TEST_F(MenuCommands, IdsLookedUpAsAnotherKindAreInvalid) {
  const json plain = make("MenuItem", {{"text", "p"}});
  const json check = make("Check", {{"text", "c"}, {"checked", true}});
  const auto invalid = [](const json& ref) { return "The resource id " + ref[0].dump() + " is invalid."; };
  EXPECT_EQ(error("is_checked", {{"rid", plain[0]}}), invalid(plain));
  EXPECT_EQ(error("text", {{"rid", check[0]}, {"kind", "Submenu"}}), invalid(check));
  EXPECT_EQ(error("items", {{"rid", check[0]}, {"kind", "Menu"}}), invalid(check));
  // The same rid still works with the right command, so the refused lookups left the entry as it
  // was.
  EXPECT_EQ(ok("is_checked", {{"rid", check[0]}}), true);
}

// Here the kind is one the command does not take at all, and that is checked before the table.
// Asking for "items" with kind "Check" therefore gives the kind error, although the rid belongs to
// a MenuItem and would have failed the lookup too.
TEST_F(MenuCommands, KindsOutsideACommandsColumnAreUnexpected) {
  const json item = make("MenuItem", {{"text", "p"}});
  const json menu = make("Menu", nullptr);
  struct Case {
    const char* command;
    json body;
  };
  const std::vector<Case> cases{
      {"append", {{"rid", item[0]}, {"kind", "MenuItem"}, {"items", json::array()}}},
      {"items", {{"rid", item[0]}, {"kind", "Check"}}},
      {"get", {{"rid", item[0]}, {"kind", "Predefined"}, {"id", "x"}}},
      {"remove_at", {{"rid", item[0]}, {"kind", "Icon"}, {"position", 0}}},
      {"text", {{"rid", menu[0]}, {"kind", "Menu"}}},
      {"set_text", {{"rid", menu[0]}, {"kind", "Menu"}, {"text", "x"}}},
      {"is_enabled", {{"rid", item[0]}, {"kind", "Predefined"}}},
      {"set_enabled", {{"rid", item[0]}, {"kind", "Menu"}, {"enabled", false}}},
      {"set_accelerator", {{"rid", item[0]}, {"kind", "Submenu"}, {"accelerator", "Ctrl+K"}}},
      {"set_icon", {{"rid", item[0]}, {"kind", "MenuItem"}, {"icon", nullptr}}},
      // A "Menu" entry is refused before it is looked up.
      {"append", {{"rid", menu[0]}, {"kind", "Menu"}, {"items", json::array({{4242, "Menu"}})}}},
      {"remove", {{"rid", menu[0]}, {"kind", "Menu"}, {"item", {menu[0], "Menu"}}}},
  };
  for (const auto& c : cases) EXPECT_EQ(error(c.command, c.body), "unexpected menu item kind") << c.command;
  // The refused append must not have put anything into the menu.
  EXPECT_TRUE(child_ids(menu).empty());
}

// Each body has one fault, and the message names the argument at the top level. A bad entry deep
// inside "items" is thus reported against `options`. Null options are accepted for a MenuItem, so
// the second and third cases get as far as the handler.
TEST_F(MenuCommands, ArgumentErrorsOfNew) {
  EXPECT_EQ(error("new", {{"kind", "Predefined"}, {"options", json::object()}, {"handler", "__CHANNEL__:1"}}),
            "invalid args `item` for command `new`: command new missing required key item");
  EXPECT_EQ(error("new", {{"kind", "MenuItem"}, {"options", nullptr}}),
            "invalid args `handler` for command `new`: command new missing required key handler");
  EXPECT_EQ(error("new", {{"kind", "MenuItem"}, {"options", nullptr}, {"handler", "7"}}),
            "invalid args `handler` for command `new`: invalid channel string");
  const std::string mismatch =
      error("new", {{"kind", "Menu"}, {"options", {{"items", json::array({42})}}}, {"handler", "__CHANNEL__:1"}});
  EXPECT_EQ(mismatch, "invalid args `options` for command `new`: data did not match any of the menu item forms");
}

// The byte count is checked for divisibility by 4 before the size is compared: 3 bytes for a 1x1
// image give the first message, while 8 bytes make 2 pixels and fail against 3x1. A 0x5 image
// needs 0 pixels, so empty data matches and is accepted.
TEST_F(MenuCommands, IconErrors) {
  struct Case {
    json icon;
    std::string error;  // empty: accepted
  };
  const std::vector<Case> cases{
      {{{"rgba", {1, 2, 3}}, {"width", 1}, {"height", 1}},
       "invalid icon: The length of the `rgba` argument (3) isn't divisible by 4, making it impossible to "
       "interpret as 32bpp RGBA pixels."},
      {{{"rgba", {1, 2, 3, 4, 5, 6, 7, 8}}, {"width", 3}, {"height", 1}},
       "invalid icon: The specified dimensions (3x1) don't match the number of pixels supplied by the `rgba` "
       "argument (2). For those dimensions, the expected pixel count is 3."},
      {{{"rgba", json::array()}, {"width", 0}, {"height", 5}}, ""},
      {{{"rgba", {1, 2, 3, 4}}, {"width", 1}, {"height", 1}}, ""},
      {"/tmp/icon.png", "expected RGBA image data, found a file path"},
      {9999, "The resource id 9999 is invalid."},
  };
  const auto before = view->resources().size();
  for (const auto& c : cases) {
    // Uses call directly because the row decides whether an answer or an error is expected.
    auto answer = call("new", {{"kind", "Icon"}, {"options", {{"icon", c.icon}}}, {"handler", "__CHANNEL__:1"}});
    if (c.error.empty())
      EXPECT_EQ(answer.kind, BridgeReply::Kind::ok_json) << c.icon.dump() << answer.json;
    else
      EXPECT_EQ(answer, Answer::error(c.error)) << c.icon.dump();
  }
  // Two of the six rows are accepted and add one entry each; the four failures must leave none
  // behind.
  EXPECT_EQ(view->resources().size(), before + 2);
  // An image of the calling view's table serves as an icon.
  const auto image = view->resources().add(std::make_shared<ImageRecord>(std::vector<std::uint8_t>(16, 255), 2, 2));
  // The image is passed as its bare rid. Its 16 bytes are 2 x 2 pixels of 4 bytes each.
  const json item = make("Icon", {{"icon", image}});
  EXPECT_EQ(ok("set_icon", {{"rid", item[0]}, {"kind", "Icon"}, {"icon", "Add"}}), nullptr);
  EXPECT_EQ(error("set_icon", {{"rid", item[0]}, {"kind", "Icon"}, {"icon", {{"rgba", {1}}, {"width", 1}, {"height", 1}}}}),
            "invalid icon: The length of the `rgba` argument (1) isn't divisible by 4, making it impossible to "
            "interpret as 32bpp RGBA pixels.");
}

// The check looks down the whole branch, not just at the item itself: outer already holds inner,
// so adding outer to inner is refused as well. If such a loop got in, a walk down the children
// would never end.
TEST_F(MenuCommands, ASubmenuIsNeverPutInsideItself) {
  const json outer = make("Submenu", {{"text", "Outer"}});
  const json inner = make("Submenu", {{"text", "Inner"}});
  ok("append", {{"rid", outer[0]}, {"kind", "Submenu"}, {"items", json::array({{inner[0], "Submenu"}})}});
  const std::string loop = "menu error: A submenu cannot be added to itself or to a menu inside it";
  EXPECT_EQ(error("append", {{"rid", outer[0]}, {"kind", "Submenu"}, {"items", json::array({{outer[0], "Submenu"}})}}),
            loop);
  EXPECT_EQ(error("append", {{"rid", inner[0]}, {"kind", "Submenu"}, {"items", json::array({{outer[0], "Submenu"}})}}),
            loop);
  // Inner is still the one child of outer, so the refused calls changed neither submenu.
  EXPECT_EQ(child_ids(outer, "Submenu").size(), 1u);
  EXPECT_TRUE(child_ids(inner, "Submenu").empty());
}

// The index counts messages per channel, so channel 32 starts at 0 after channel 31 has sent two.
// A nested item uses the handler from its own spec; the menu's channel 33 hears nothing of the
// click. An id without a handler is ignored.
TEST_F(MenuCommands, ClicksReachTheItemsChannelWithIncreasingIndexes) {
  const json item = make("MenuItem", {{"id", "open"}, {"text", "Open"}}, 31);
  make("Menu", {{"items", json::array({{{"id", "nested"}, {"text", "N"}, {"handler", "__CHANNEL__:32"}}})}}, 33);
  click("open");
  click("open");
  click("nested");
  click("nobody");
  // The whole list is compared, which also proves that no further script was sent.
  EXPECT_EQ(view->scripts(), (std::vector<std::string>{
                                 callback_script(31, R"({ message: "open", index: 0 })"),
                                 callback_script(31, R"({ message: "open", index: 1 })"),
                                 callback_script(32, R"({ message: "nested", index: 0 })"),
                             }));
}

// Handlers are kept by item id, whatever the kind, so the Check takes over from the MenuItem. The
// replaced channel is told that it has ended, with index 0 because it never sent a message, and
// the click goes to channel 42 alone.
TEST_F(MenuCommands, ASecondRegistrationEndsTheFirstChannel) {
  make("MenuItem", {{"id", "same"}, {"text", "1"}}, 41);
  make("Check", {{"id", "same"}, {"text", "2"}}, 42);
  click("same");
  EXPECT_EQ(view->scripts(), (std::vector<std::string>{callback_script(41, "{ end: true, index: 0 }"),
                                                       callback_script(42, R"({ message: "same", index: 0 })")}));
}

// Children are made before the menu that holds them. "early" has its handler registered by the
// time the second entry fails, and that is not undone, so its click still arrives although the
// menu was never made.
TEST_F(MenuCommands, AFailedNewAddsAndRegistersNothingButItsEarlierChildrenKeepTheirHandlers) {
  const auto before = view->resources().size();
  EXPECT_EQ(error("new", {{"kind", "Menu"},
                          {"options", {{"id", "failing"},
                                       {"items", json::array({{{"id", "early"}, {"text", "E"}, {"handler", "__CHANNEL__:51"}},
                                                              {4242, "Check"}})}}},
                          {"handler", "__CHANNEL__:52"}}),
            "The resource id 4242 is invalid.");
  // Even the child that was made leaves no table entry, since children made from specs never get
  // one.
  EXPECT_EQ(view->resources().size(), before);
  // Nothing is registered under this id, so the click sends nothing; channel 52 had its end
  // message when the command failed.
  click("failing");
  click("early");
  // The unregistered handler is let go at once.
  EXPECT_EQ(view->scripts(), (std::vector<std::string>{callback_script(52, "{ end: true, index: 0 }"),
                                                       callback_script(51, R"({ message: "early", index: 0 })")}));
}

TEST_F(MenuCommands, AcceleratorsAndStateSetters) {
  const json item = make("MenuItem", {{"text", "Find"}, {"accelerator", "CmdOrCtrl+F"}});
  // A shortcut that cannot be parsed is no error for the caller: the command answers null, just as
  // it does when the shortcut is cleared with null.
  EXPECT_EQ(ok("set_accelerator", {{"rid", item[0]}, {"kind", "MenuItem"}, {"accelerator", "Ctrl+Nope"}}), nullptr);
  EXPECT_EQ(ok("set_accelerator", {{"rid", item[0]}, {"kind", "MenuItem"}, {"accelerator", nullptr}}), nullptr);
  EXPECT_EQ(ok("set_enabled", {{"rid", item[0]}, {"kind", "MenuItem"}, {"enabled", false}}), nullptr);
  EXPECT_EQ(ok("is_enabled", {{"rid", item[0]}, {"kind", "MenuItem"}}), false);
  EXPECT_EQ(ok("set_text", {{"rid", item[0]}, {"kind", "MenuItem"}, {"text", "Search"}}), nullptr);
  EXPECT_EQ(ok("text", {{"rid", item[0]}, {"kind", "MenuItem"}}), "Search");
  const json check = make("Check", {{"text", "c"}});
  EXPECT_EQ(ok("set_checked", {{"rid", check[0]}, {"checked", true}}), nullptr);
  EXPECT_EQ(ok("is_checked", {{"rid", check[0]}}), true);
  // A text given with a stock item replaces the item's usual label.
  const json paste = make("Predefined", {{"item", "Paste"}, {"text", "Paste here"}});
  EXPECT_EQ(ok("text", {{"rid", paste[0]}, {"kind", "Predefined"}}), "Paste here");
}

TEST_F(MenuCommands, MenuBarsOfAWindowAndOfTheApplication) {
  const json first = make("Menu", {{"id", "first"}});
  const json second = make("Menu", {{"id", "second"}});
  const json item = make("MenuItem", {{"text", "x"}});
  // No kind is passed here, as the command takes menus only; the rid of an item counts as invalid.
  EXPECT_EQ(error("set_as_window_menu", {{"rid", item[0]}}), "The resource id " + item[0].dump() + " is invalid.");
  // An unknown window name is not an error: the menu goes to the calling view's own window
  // instead. The next call shows it, since setting the same menu without naming a window finds it
  // already there.
  EXPECT_EQ(ok("set_as_window_menu", {{"rid", first[0]}, {"window", "no-such-window"}}), nullptr);
  EXPECT_EQ(error("set_as_window_menu", {{"rid", first[0]}}),
            "menu error: This menu has already been initialized for this gtk window`");
  // Putting another menu on the window hands back the one it replaces, under a new rid but with
  // the same id.
  const json previous = ok("set_as_window_menu", {{"rid", second[0]}, {"window", "main"}});
  EXPECT_EQ(previous[1], "first");
  EXPECT_NE(previous[0], first[0]);

  // The application's menu is tracked apart from the window's. Nothing was set for it before, so
  // the first call answers null and the second returns "first".
  EXPECT_EQ(ok("set_as_app_menu", {{"rid", first[0]}}), nullptr);
  EXPECT_EQ(ok("set_as_app_menu", {{"rid", second[0]}})[1], "first");
  // This command and the next answer null without looking the rid up, so a number that is not in
  // the table does no harm.
  EXPECT_EQ(ok("set_as_help_menu_for_nsapp", {{"rid", 12345}}), nullptr);
  EXPECT_EQ(ok("set_as_windows_menu_for_nsapp", {{"rid", 12345}}), nullptr);
  // A window with nothing on screen shows no pop-up.
  EXPECT_EQ(ok("popup", {{"rid", first[0]}, {"kind", "Menu"}, {"at", {{"Logical", {{"x", 1.5}, {"y", 2}}}}}}), nullptr);
  // Logical positions may be fractions, as the accepted 1.5 above shows, but the same numbers are
  // refused as a physical position. Only the start of the message is compared, leaving the
  // parser's own wording free.
  EXPECT_TRUE(error("popup", {{"rid", first[0]}, {"kind", "Menu"}, {"at", {{"Physical", {{"x", 1.5}, {"y", 2}}}}}})
                  .starts_with("invalid args `at` for command `popup`: "));
}

}  // namespace
}  // namespace zarvo
