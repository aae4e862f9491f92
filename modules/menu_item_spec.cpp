#include "modules/menu_item_spec.hpp"

#include <array>

#include "shell/core/call_args.hpp"
#include "shell/core/page_channel.hpp"

namespace zarvo::menu {

namespace {

constexpr std::array<std::pair<std::string_view, MenuKind>, 6> kind_names{{
    {"Menu", MenuKind::menu},
    {"MenuItem", MenuKind::menu_item},
    {"Predefined", MenuKind::predefined},
    {"Submenu", MenuKind::submenu},
    {"Check", MenuKind::check},
    {"Icon", MenuKind::icon},
}};

constexpr std::array<std::pair<std::string_view, StockItem>, 18> stock_names{{
    {"Separator", StockItem::separator}, {"Copy", StockItem::copy},
    {"Cut", StockItem::cut},             {"Paste", StockItem::paste},
    {"SelectAll", StockItem::select_all}, {"Undo", StockItem::undo},
    {"Redo", StockItem::redo},           {"Minimize", StockItem::minimize},
    {"Maximize", StockItem::maximize},   {"Fullscreen", StockItem::fullscreen},
    {"Hide", StockItem::hide},           {"HideOthers", StockItem::hide_others},
    {"ShowAll", StockItem::show_all},    {"CloseWindow", StockItem::close_window},
    {"Quit", StockItem::quit},           {"About", StockItem::about},
    {"Services", StockItem::services},   {"BringAllToFront", StockItem::bring_all_to_front},
}};

constexpr std::array<std::string_view, 56> system_icon_names{
    "Add", "Advanced", "Bluetooth", "Bookmarks", "Caution", "ColorPanel", "ColumnView", "Computer",
    "EnterFullScreen", "Everyone", "ExitFullScreen", "FlowView", "Folder", "FolderBurnable", "FolderSmart",
    "FollowLinkFreestanding", "FontPanel", "GoLeft", "GoRight", "Home", "IChatTheater", "IconView", "Info",
    "InvalidDataFreestanding", "LeftFacingTriangle", "ListView", "LockLocked", "LockUnlocked", "MenuMixedState",
    "MenuOnState", "MobileMe", "MultipleDocuments", "Network", "Path", "PreferencesGeneral", "QuickLook",
    "RefreshFreestanding", "Refresh", "Remove", "RevealFreestanding", "RightFacingTriangle", "Share", "Slideshow",
    "SmartBadge", "StatusAvailable", "StatusNone", "StatusPartiallyAvailable", "StatusUnavailable",
    "StopProgressFreestanding", "StopProgress", "TrashEmpty", "TrashFull", "User", "UserAccounts", "UserGroup",
    "UserGuest"};

// An optional key read as T into `out` (left empty when absent or null);
// false when its value has the wrong type, so that the form does not fit.
template <class T>
bool read_optional(const nlohmann::json& object, const char* key, std::optional<T>& out) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return true;
  auto read = ArgReader<T>::read(*it);
  if (!read) return false;
  out = std::move(*read);
  return true;
}

template <class T>
std::optional<T> required_key(const nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end()) return std::nullopt;
  auto read = ArgReader<T>::read(*it);
  if (!read) return std::nullopt;
  return std::move(*read);
}

bool read_handler(const nlohmann::json& object, std::optional<std::uint32_t>& out) {
  std::optional<std::string> text;
  if (!read_optional(object, "handler", text)) return false;
  if (!text) return true;
  auto id = parse_channel_argument(*text);
  if (!id) return false;
  out = *id;
  return true;
}

// The shared keys; none when one of them has the wrong type.
std::optional<ItemFields> item_fields(const nlohmann::json& object) {
  auto text = required_key<std::string>(object, "text");
  if (!text) return std::nullopt;
  ItemFields fields;
  fields.text = std::move(*text);
  std::optional<bool> enabled;
  if (!read_handler(object, fields.handler) || !read_optional(object, "id", fields.id) ||
      !read_optional(object, "enabled", enabled) || !read_optional(object, "accelerator", fields.accelerator))
    return std::nullopt;
  fields.enabled = enabled.value_or(true);
  return fields;
}

std::optional<ExistingRef> existing_ref(const nlohmann::json& value) {
  if (!value.is_array() || value.size() != 2) return std::nullopt;
  auto rid = ArgReader<ResourceId>::read(value[0]);
  if (!rid || !value[1].is_string()) return std::nullopt;
  auto kind = kind_from_text(value[1].get<std::string>());
  if (!kind) return std::nullopt;
  return ExistingRef{*rid, *kind};
}

std::optional<StockSpec> stock_spec(const nlohmann::json& object) {
  auto item = object.find("item");
  if (item == object.end()) return std::nullopt;
  auto stock = stock_item_from_json(*item);
  std::optional<std::string> text;
  if (!stock || !read_optional(object, "text", text)) return std::nullopt;
  return StockSpec{std::move(*stock), std::move(text)};
}

std::optional<CheckSpec> check_spec(const nlohmann::json& object) {
  auto checked = required_key<bool>(object, "checked");
  auto fields = item_fields(object);
  if (!checked || !fields) return std::nullopt;
  return CheckSpec{std::move(*fields), *checked};
}

std::optional<MenuIconArgument> icon_value(const nlohmann::json& value) {
  auto icon = MenuIconArgument::from_json(value);
  if (!icon) return std::nullopt;
  return std::move(*icon);
}

std::optional<IconSpec> icon_spec(const nlohmann::json& object) {
  auto it = object.find("icon");
  if (it == object.end()) return std::nullopt;
  auto icon = icon_value(*it);
  auto fields = item_fields(object);
  if (!icon || !fields) return std::nullopt;
  return IconSpec{std::move(*fields), std::move(*icon)};
}

std::optional<SubmenuSpec> submenu_spec(const nlohmann::json& object) {
  auto items = object.find("items");
  if (items == object.end() || !items->is_array()) return std::nullopt;
  auto text = required_key<std::string>(object, "text");
  std::optional<std::string> id;
  std::optional<bool> enabled;
  if (!text || !read_optional(object, "id", id) || !read_optional(object, "enabled", enabled)) return std::nullopt;
  std::optional<MenuIconArgument> icon;
  if (auto it = object.find("icon"); it != object.end() && !it->is_null()) {
    icon = icon_value(*it);
    if (!icon) return std::nullopt;
  }
  SubmenuSpec spec{std::move(id), std::move(*text), enabled.value_or(true), {}, std::move(icon)};
  for (const auto& entry : *items) {
    auto child = MenuItemSpec::from_json(entry);
    if (!child) return std::nullopt;
    spec.items.push_back(std::move(*child));
  }
  return spec;
}

}  // namespace

std::string_view kind_text(MenuKind kind) {
  for (const auto& [name, k] : kind_names)
    if (k == kind) return name;
  return "";
}

std::optional<MenuKind> kind_from_text(std::string_view text) {
  for (const auto& [name, k] : kind_names)
    if (name == text) return k;
  return std::nullopt;
}

// An "About" object fits only when every detail it gives (null counts as
// not given) has its type; other keys are ignored.
bool about_info_fits(const nlohmann::json& about) {
  static constexpr std::array<const char*, 9> text_keys{"name",      "version", "shortVersion", "comments", "copyright",
                                                        "license",   "website", "websiteLabel", "credits"};
  auto given = [&](const char* key) -> const nlohmann::json* {
    auto it = about.find(key);
    return it == about.end() || it->is_null() ? nullptr : &*it;
  };
  for (const char* key : text_keys)
    if (const auto* v = given(key); v && !v->is_string()) return false;
  if (const auto* v = given("authors"); v && !ArgReader<std::vector<std::string>>::read(*v)) return false;
  if (const auto* v = given("icon"); v && !ImageArgument::from_json(*v)) return false;
  return true;
}

std::expected<StockChoice, std::string> stock_item_from_json(const nlohmann::json& value) {
  if (value.is_string()) {
    const auto text = value.get<std::string>();
    for (const auto& [name, item] : stock_names)
      if (name == text) return StockChoice{item, std::nullopt};
  } else if (value.is_object() && value.size() == 1 && value.contains("About")) {
    const auto& about = value.at("About");
    if (about.is_null() || (about.is_object() && about_info_fits(about))) return StockChoice{StockItem::about, about};
  }
  return std::unexpected(std::string("data did not match any of the stock menu items"));
}

std::expected<MenuIconArgument, std::string> MenuIconArgument::from_json(const nlohmann::json& value) {
  if (value.is_string()) {
    const auto text = value.get<std::string>();
    for (auto name : system_icon_names)
      if (name == text) return MenuIconArgument{text};
  }
  auto image = ImageArgument::from_json(value);
  if (!image) return std::unexpected(std::string(menu_icon_mismatch_reason));
  return MenuIconArgument{std::move(*image)};
}

std::expected<MenuItemSpec, std::string> MenuItemSpec::from_json(const nlohmann::json& value) {
  if (auto ref = existing_ref(value)) return MenuItemSpec{*ref};
  if (value.is_object()) {
    if (auto stock = stock_spec(value)) return MenuItemSpec{std::move(*stock)};
    if (auto check = check_spec(value)) return MenuItemSpec{std::move(*check)};
    if (auto icon = icon_spec(value)) return MenuItemSpec{std::move(*icon)};
    if (auto submenu = submenu_spec(value)) return MenuItemSpec{std::move(*submenu)};
    if (auto fields = item_fields(value)) return MenuItemSpec{PlainSpec{std::move(*fields)}};
  }
  return std::unexpected(std::string(menu_item_mismatch_reason));
}

}  // namespace zarvo::menu
