// The forms in which pages describe menu entries: the kinds, stock items,
// icons and the entries of an "items" list, read from JSON without making
// any menu object.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/core/image_argument.hpp"
#include "shell/core/page_resource_table.hpp"

namespace zarvo::menu {

enum class MenuKind { menu, menu_item, predefined, submenu, check, icon };

// "Menu", "MenuItem", "Predefined", "Submenu", "Check", "Icon".
std::string_view kind_text(MenuKind kind);
std::optional<MenuKind> kind_from_text(std::string_view text);

enum class StockItem {
  separator, copy, cut, paste, select_all, undo, redo, minimize, maximize, fullscreen,
  hide, hide_others, show_all, close_window, quit, about, services, bring_all_to_front,
};

// A stock item; "About" may carry the dialog's details (an object or null).
struct StockChoice {
  StockItem item;
  std::optional<nlohmann::json> about;
};

std::expected<StockChoice, std::string> stock_item_from_json(const nlohmann::json& value);

// One of the system icon names (which show no image here), or an image.
struct MenuIconArgument {
  std::variant<std::string, ImageArgument> form;
  static std::expected<MenuIconArgument, std::string> from_json(const nlohmann::json& value);
};

inline constexpr const char* menu_icon_mismatch_reason = "data did not match any of the menu icon forms";
inline constexpr const char* menu_item_mismatch_reason = "data did not match any of the menu item forms";

// Keys that several item forms share; "handler" is a page channel's id.
struct ItemFields {
  std::optional<std::uint32_t> handler;
  std::optional<std::string> id;
  std::string text;
  bool enabled = true;
  std::optional<std::string> accelerator;
};

struct ExistingRef {
  ResourceId rid;
  MenuKind kind;
};
struct StockSpec {
  StockChoice stock;
  std::optional<std::string> text;
};
struct CheckSpec {
  ItemFields fields;
  bool checked;
};
struct IconSpec {
  ItemFields fields;
  MenuIconArgument icon;
};
struct MenuItemSpec;
struct SubmenuSpec {
  std::optional<std::string> id;
  std::string text;
  bool enabled = true;
  std::vector<MenuItemSpec> items;
  std::optional<MenuIconArgument> icon;
};
struct PlainSpec {
  ItemFields fields;
};

struct MenuItemSpec {
  std::variant<ExistingRef, StockSpec, CheckSpec, IconSpec, SubmenuSpec, PlainSpec> form;

  // The first form that fits, in the order of the variant.
  static std::expected<MenuItemSpec, std::string> from_json(const nlohmann::json& value);
};

}  // namespace zarvo::menu
