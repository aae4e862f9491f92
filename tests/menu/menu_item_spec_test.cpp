// The forms of an "items" entry, tried in order, with the values that fall
// through one form into a later one.
#include "modules/menu_item_spec.hpp"

#include <gtest/gtest.h>

namespace zarvo::menu {
namespace {

using nlohmann::json;

// The enumerators up to plain must stand in the same order as the alternatives of the spec's form
// variant, because form_of casts the variant's index straight to this type: index 0 is existing,
// index 5 is plain. The extra value none comes last, so it takes no index away from a real form.
enum class Form { existing, stock, check, icon, submenu, plain, none };

// A failed parse has no form to ask for an index, so it is turned into none first.
Form form_of(const std::expected<MenuItemSpec, std::string>& spec) {
  if (!spec) return Form::none;
  return static_cast<Form>(spec->form.index());
}

// Order decides when several forms would fit: the About row that also has "checked" and "text" is
// stock, not check. A bad field that belongs to one form lets a later form take the value, so
// "checked": "yes" ends as plain. A bad field that the text forms share, such as "enabled": "no",
// rules them all out and leaves none.
TEST(MenuItemSpec, TheFirstFormThatFits) {
  const struct {
    const char* value;
    Form form;
  } cases[] = {
      {R"([7, "MenuItem"])", Form::existing},
      {R"([7, "Menu"])", Form::existing},  // refused later, when resolved
      {R"({"item": "Copy"})", Form::stock},
      {R"({"item": "Separator", "text": "—"})", Form::stock},
      {R"({"item": {"About": null}})", Form::stock},
      {R"({"item": {"About": {"name": "X"}}, "checked": true, "text": "a"})", Form::stock},
      {R"({"item": {"About": {"name": null, "authors": ["A", "B"], "icon": 42, "extra": 1}}})", Form::stock},
      // An ill-typed detail: "About" is no stock item then.
      {R"({"item": {"About": {"name": 5}}})", Form::none},
      {R"({"item": {"About": {"name": 5}}, "text": "x"})", Form::plain},
      {R"({"item": {"About": {"authors": ["A", 1]}}})", Form::none},
      {R"({"item": {"About": {"icon": true}}})", Form::none},
      {R"({"text": "Bold", "checked": true})", Form::check},
      {R"({"text": "Bold", "checked": false, "handler": "__CHANNEL__:12", "accelerator": "Ctrl+B"})", Form::check},
      {R"({"text": "Home", "icon": "Home"})", Form::icon},
      {R"({"text": "Red", "icon": {"rgba": [255, 0, 0, 255], "width": 1, "height": 1}})", Form::icon},
      {R"({"text": "Logo", "icon": 42})", Form::icon},
      {R"({"text": "File", "items": []})", Form::submenu},
      {R"({"text": "File", "items": [{"text": "Open"}, {"text": "Recent", "items": [[3, "Check"]]}]})", Form::submenu},
      {R"({"text": "Open"})", Form::plain},
      {R"({"text": "Open", "id": "open", "enabled": false, "handler": "__CHANNEL__:1", "extra": 5})", Form::plain},
      // Fall-through: a form that does not fit hands the value on.
      {R"({"item": "Bogus", "text": "x"})", Form::plain},       // no such stock item
      {R"({"item": "Copy", "text": 5})", Form::none},           // text ill-typed everywhere
      {R"({"text": "a", "checked": "yes"})", Form::plain},      // checked not a boolean
      {R"({"text": "a", "icon": true})", Form::plain},          // neither icon form
      {R"({"text": "a", "items": [true]})", Form::plain},       // a child of no form
      {R"({"text": "a", "items": "none"})", Form::plain},
      {R"({"text": "a", "checked": true, "enabled": "no"})", Form::none},
      {R"({"text": "a", "handler": "channel 3"})", Form::none},
      {R"({"checked": true})", Form::none},
      {R"([7, "Window"])", Form::none},
      {R"([7])", Form::none},
      {R"("Copy")", Form::none},
      {R"(null)", Form::none},
  };
  for (const auto& c : cases) {
    auto spec = MenuItemSpec::from_json(json::parse(c.value));
    EXPECT_EQ(form_of(spec), c.form) << c.value;
    // The error may be read only when no spec is held. The reason is the same fixed text for every
    // failing row, whichever form came closest.
    if (!spec) {
      EXPECT_EQ(spec.error(), menu_item_mismatch_reason) << c.value;
    }
  }
}

// A bare text gives the defaults: enabled is true, while id and handler stay unset rather than
// becoming an empty string or zero.
TEST(MenuItemSpec, FieldsAndDefaults) {
  auto plain = MenuItemSpec::from_json(json::parse(R"({"text": "Open"})"));
  // Stops the test here on a failed parse, since the next lines dereference the result.
  ASSERT_TRUE(plain);
  const auto& fields = std::get<PlainSpec>(plain->form).fields;
  EXPECT_EQ(fields.text, "Open");
  EXPECT_TRUE(fields.enabled);
  EXPECT_EQ(fields.id, std::nullopt);
  EXPECT_EQ(fields.handler, std::nullopt);

  auto check = MenuItemSpec::from_json(
      json::parse(R"({"text": "B", "checked": true, "id": "bold", "enabled": false, "handler": "__CHANNEL__:9"})"));
  ASSERT_TRUE(check);
  const auto& c = std::get<CheckSpec>(check->form);
  EXPECT_TRUE(c.checked);
  EXPECT_EQ(c.fields.id, "bold");
  EXPECT_FALSE(c.fields.enabled);
  // The handler is kept as the number after the prefix: "__CHANNEL__:9" becomes 9.
  EXPECT_EQ(c.fields.handler, 9u);

  auto submenu = MenuItemSpec::from_json(json::parse(R"({"text": "F", "items": [[5, "Icon"], {"item": "Quit"}]})"));
  ASSERT_TRUE(submenu);
  const auto& s = std::get<SubmenuSpec>(submenu->form);
  // The entries below are reached by index, so a wrong size has to end the test first.
  ASSERT_EQ(s.items.size(), 2u);
  // Children are full specs of their own. A reference such as [5, "Icon"] is merely recorded as
  // rid 5 and kind icon at this stage; parsing gets nothing but the JSON.
  EXPECT_EQ(std::get<ExistingRef>(s.items[0].form).rid, 5u);
  EXPECT_EQ(std::get<ExistingRef>(s.items[0].form).kind, MenuKind::icon);
  EXPECT_EQ(std::get<StockSpec>(s.items[1].form).stock.item, StockItem::quit);
}

// System names are matched with their exact case, so "User" is a name while "user" is taken as an
// image path. Only the shape is judged here: an image of 0 by 0 with no bytes still parses.
TEST(MenuIconArgument, SystemNamesFirstThenImages) {
  const struct {
    const char* value;
    int form;  // 0 system name, 1 image, -1 none
  } cases[] = {
      {R"("User")", 0}, {R"("UserGuest")", 0}, {R"("Add")", 0},
      {R"("user")", 1},  // not a system name: a file path
      {R"("/icons/x.png")", 1}, {R"(3)", 1}, {R"([1, 2])", 1},
      {R"({"rgba": [], "width": 0, "height": 0})", 1}, {R"(true)", -1}, {R"({"name": "User"})", -1},
  };
  for (const auto& c : cases) {
    auto icon = MenuIconArgument::from_json(json::parse(c.value));
    // The form column holds the variant index, 0 or 1, so the order of the alternatives matters
    // here too. The -1 for a failed parse cannot clash with an index.
    EXPECT_EQ(icon ? static_cast<int>(icon->form.index()) : -1, c.form) << c.value;
    if (!icon) {
      EXPECT_EQ(icon.error(), menu_icon_mismatch_reason);
    }
  }
}

// Each text must survive the trip to a kind and back unchanged. Lookup respects case, so "menu"
// names no kind.
TEST(MenuKind, TextsBothWays) {
  for (const char* text : {"Menu", "MenuItem", "Predefined", "Submenu", "Check", "Icon"}) {
    auto kind = kind_from_text(text);
    ASSERT_TRUE(kind) << text;
    EXPECT_EQ(kind_text(*kind), text);
  }
  EXPECT_EQ(kind_from_text("menu"), std::nullopt);
}

}  // namespace
}  // namespace zarvo::menu
