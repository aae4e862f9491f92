#include "modules/menu_module.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "modules/menu_about_dialog.hpp"
#include "modules/menu_accelerator.hpp"
#include "modules/menu_channel_map.hpp"
#include "modules/menu_icon.hpp"
#include "modules/menu_item_spec.hpp"
#include "modules/menu_node.hpp"
#include "shell/core/app_manager.hpp"
#include "shell/core/call_args.hpp"
#include "shell/core/command_module.hpp"

namespace zarvo {

namespace menu {
namespace {

constexpr const char* unexpected_kind = "unexpected menu item kind";
constexpr const char* not_a_child = "menu error: This menu item is not a child of this `Menu` or `Submenu`";
constexpr const char* already_shown = "menu error: This menu has already been initialized for this gtk window`";
constexpr const char* submenu_loop = "menu error: A submenu cannot be added to itself or to a menu inside it";
constexpr const char* view_gone = "the calling webview is gone";

// "options" of "new": every key read with its type, whichever kind it is for.
struct NewOptions {
  std::optional<std::string> id, text, accelerator;
  std::optional<bool> enabled, checked;
  std::optional<StockChoice> item;
  std::optional<MenuIconArgument> icon;
  std::optional<std::vector<MenuItemSpec>> items;
};

// A popup position, in logical pixels once read.
struct PopupAt {
  bool physical = false;
  double x = 0, y = 0;
};

}  // namespace
}  // namespace menu

template <>
struct ArgReader<menu::MenuKind> {
  static std::expected<menu::MenuKind, std::string> read(const nlohmann::json& value) {
    if (value.is_string())
      if (auto kind = menu::kind_from_text(value.get<std::string>())) return *kind;
    return std::unexpected(std::string(
        "unknown variant, expected one of `Menu`, `MenuItem`, `Predefined`, `Submenu`, `Check`, `Icon`"));
  }
};

template <>
struct ArgReader<menu::MenuItemSpec> {
  static std::expected<menu::MenuItemSpec, std::string> read(const nlohmann::json& value) {
    return menu::MenuItemSpec::from_json(value);
  }
};

template <>
struct ArgReader<menu::MenuIconArgument> {
  static std::expected<menu::MenuIconArgument, std::string> read(const nlohmann::json& value) {
    return menu::MenuIconArgument::from_json(value);
  }
};

template <>
struct ArgReader<menu::StockChoice> {
  static std::expected<menu::StockChoice, std::string> read(const nlohmann::json& value) {
    return menu::stock_item_from_json(value);
  }
};

// The [rid, kind] of an existing object.
template <>
struct ArgReader<menu::ExistingRef> {
  static std::expected<menu::ExistingRef, std::string> read(const nlohmann::json& value) {
    auto spec = menu::MenuItemSpec::from_json(value);
    if (spec)
      if (const auto* ref = std::get_if<menu::ExistingRef>(&spec->form)) return *ref;
    return std::unexpected(std::string("expected a resource id and a menu kind"));
  }
};

template <>
struct ArgReader<menu::NewOptions> {
  template <class T>
  static bool key(const nlohmann::json& object, const char* name, std::optional<T>& out, std::string& reason) {
    auto it = object.find(name);
    if (it == object.end() || it->is_null()) return true;
    auto read = ArgReader<T>::read(*it);
    if (!read) {
      reason = read.error();
      return false;
    }
    out = std::move(*read);
    return true;
  }
  static std::expected<menu::NewOptions, std::string> read(const nlohmann::json& value) {
    if (!value.is_object()) return std::unexpected(invalid_type_message(value, "struct NewOptions"));
    menu::NewOptions o;
    std::string reason;
    if (key(value, "id", o.id, reason) && key(value, "text", o.text, reason) &&
        key(value, "enabled", o.enabled, reason) && key(value, "checked", o.checked, reason) &&
        key(value, "accelerator", o.accelerator, reason) && key(value, "item", o.item, reason) &&
        key(value, "icon", o.icon, reason) && key(value, "items", o.items, reason))
      return o;
    return std::unexpected(std::move(reason));
  }
};

template <>
struct ArgReader<menu::PopupAt> {
  static std::expected<menu::PopupAt, std::string> read(const nlohmann::json& value) {
    const char* reason = "expected {\"Physical\": {\"x\", \"y\"}} or {\"Logical\": {\"x\", \"y\"}}";
    if (!value.is_object() || value.size() != 1) return std::unexpected(std::string(reason));
    const bool physical = value.contains("Physical");
    const auto& point = physical ? value.at("Physical") : value.contains("Logical") ? value.at("Logical") : value;
    if (&point == &value || !point.is_object() || !point.contains("x") || !point.contains("y"))
      return std::unexpected(std::string(reason));
    if (physical) {
      auto x = ArgReader<std::int32_t>::read(point.at("x"));
      auto y = ArgReader<std::int32_t>::read(point.at("y"));
      if (!x) return std::unexpected(x.error());
      if (!y) return std::unexpected(y.error());
      return menu::PopupAt{true, double(*x), double(*y)};
    }
    auto x = ArgReader<double>::read(point.at("x"));
    auto y = ArgReader<double>::read(point.at("y"));
    if (!x) return std::unexpected(x.error());
    if (!y) return std::unexpected(y.error());
    return menu::PopupAt{false, *x, *y};
  }
};

namespace menu {
namespace {

using json = nlohmann::ordered_json;

// The menu bar a window shows: its own menu, or the application's.
struct WindowBar {
  MenuNodePtr node;
  bool own = false;
  GtkWidget* bar = nullptr;  // weak: null once GTK destroys it
  GObjectPtr<GtkAccelGroup> accelerators;

  ~WindowBar() {
    if (bar) g_object_remove_weak_pointer(G_OBJECT(bar), reinterpret_cast<gpointer*>(&bar));
  }
};

// What the commands share.  Menus, bars and this record's fields other than
// `channels` are touched on the main thread only.
struct MenuState {
  std::unique_ptr<MenuChannelMap> channels;
  std::shared_ptr<MenuHost> host;
  MenuNodePtr app_menu;
  std::map<std::string, std::unique_ptr<WindowBar>> bars;  // by window label
};

class ShellMenuHost final : public MenuHost {
 public:
  explicit ShellMenuHost(ShellHandle app) : app_(std::move(app)) {}

  void activated(const std::string& id) override { app_.deliver_run_event(RunEvent{RunEventKind::menu, "", id}); }

  void stock_action(const MenuNode& item, GtkWindow* window) override {
    const StockItem stock = item.stock()->item;
    if (stock == StockItem::quit) return app_.request_exit(0);
    if (!window) return;
    switch (stock) {
      case StockItem::copy: return edit(window, WEBKIT_EDITING_COMMAND_COPY);
      case StockItem::cut: return edit(window, WEBKIT_EDITING_COMMAND_CUT);
      case StockItem::paste: return edit(window, WEBKIT_EDITING_COMMAND_PASTE);
      case StockItem::select_all: return edit(window, WEBKIT_EDITING_COMMAND_SELECT_ALL);
      case StockItem::undo: return edit(window, WEBKIT_EDITING_COMMAND_UNDO);
      case StockItem::redo: return edit(window, WEBKIT_EDITING_COMMAND_REDO);
      case StockItem::minimize: return gtk_window_iconify(window);
      case StockItem::maximize:
        return gtk_window_is_maximized(window) ? gtk_window_unmaximize(window) : gtk_window_maximize(window);
      case StockItem::fullscreen: {
        GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
        if (gdk && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_FULLSCREEN)) return gtk_window_unfullscreen(window);
        return gtk_window_fullscreen(window);
      }
      case StockItem::hide: return gtk_widget_hide(GTK_WIDGET(window));
      case StockItem::close_window: return gtk_window_close(window);
      case StockItem::about: return show_about_dialog(item.about().value_or(AboutDetails{}), window);
      default: return;  // nothing to do on this platform
    }
  }

 private:
  // The web views of that window take the editing command.
  void edit(GtkWindow* window, const char* command) const {
    std::string label;
    for (const auto& w : app_.manager().windows().all())
      if (w->native() == window) label = w->label();
    for (const auto& view : app_.manager().webviews().all())
      if (view->window_label() == label && view->native())
        webkit_web_view_execute_editing_command(view->native(), command);
  }

  ShellHandle app_;
};

// Everything one command call works with.
struct Context {
  const ShellHandle& app;
  ModuleCall& call;
  MenuState& state;

  PageResourceTable& table() const { return call.view->resources(); }

  // [rid, id] or [rid, id, kind]: a new entry in the calling view's table.
  json hand_back(const MenuNodePtr& node, bool with_kind) const {
    json ref = json::array({table().add(node), node->id()});
    if (with_kind) ref.push_back(kind_text(node->kind()));
    return ref;
  }

  std::expected<MenuNodePtr, std::string> find(ResourceId rid, MenuKind kind) const {
    auto node = table().find_as<MenuNode>(rid);
    if (!node || node->kind() != kind) return std::unexpected(invalid_resource_id_text(rid));
    return node;
  }

  void register_handler(const std::string& id, std::optional<std::uint32_t> callback) const {
    if (!callback) return;
    auto queue = app.manager().state().get<ChannelQueue>();
    if (!queue) return;
    state.channels->add(id, std::make_shared<PageChannel>(std::move(queue), call.caller(), *callback));
  }
};

bool in_kinds(MenuKind kind, std::initializer_list<MenuKind> kinds) {
  return std::ranges::find(kinds, kind) != kinds.end();
}

constexpr std::initializer_list<MenuKind> containers = {MenuKind::menu, MenuKind::submenu};

std::optional<std::string> accelerator_of(const std::optional<std::string>& text) {
  return text ? parse_menu_accelerator(*text) : std::nullopt;
}

MenuNodePtr plain_node(MenuKind kind, const std::optional<std::string>& id, std::string text, bool enabled,
                       const std::optional<std::string>& accelerator) {
  auto node = std::make_shared<MenuNode>(kind, id.value_or(next_menu_id()));
  node->set_text(std::move(text));
  node->set_enabled(enabled);
  node->set_accelerator(accelerator_of(accelerator));
  return node;
}

template <class T>
std::optional<T> about_key(const nlohmann::json& about, const char* key) {
  auto it = about.find(key);
  if (it == about.end() || it->is_null()) return std::nullopt;
  auto read = ArgReader<T>::read(*it);
  if (!read) return std::nullopt;
  return std::move(*read);
}

std::expected<MenuNodePtr, std::string> stock_node(const Context& c, const StockChoice& stock,
                                                   const std::optional<std::string>& text) {
  std::optional<AboutDetails> about;
  if (stock.about && stock.about->is_object()) {
    const auto& a = *stock.about;
    AboutDetails d{about_key<std::string>(a, "name"),         about_key<std::string>(a, "version"),
                   about_key<std::string>(a, "shortVersion"), about_key<std::string>(a, "comments"),
                   about_key<std::string>(a, "copyright"),    about_key<std::string>(a, "license"),
                   about_key<std::string>(a, "website"),      about_key<std::string>(a, "websiteLabel"),
                   about_key<std::string>(a, "credits"),      about_key<std::vector<std::string>>(a, "authors").value_or(
                                                                  std::vector<std::string>{}),
                   nullptr};
    if (auto icon = about_key<ImageArgument>(a, "icon")) {
      auto image = icon->to_image(c.table());
      if (!image) return std::unexpected(image.error());
      d.icon = *image;
    }
    about = std::move(d);
  }
  auto node = std::make_shared<MenuNode>(MenuKind::predefined, next_menu_id());
  node->set_stock(stock, std::move(about));
  if (text) node->set_text(*text);
  return node;
}

std::expected<void, std::string> add_children(const Context& c, MenuNode& container,
                                              const std::vector<MenuItemSpec>& items, std::size_t position,
                                              bool at_front);

std::expected<MenuNodePtr, std::string> node_from_spec(const Context& c, const MenuItemSpec& spec) {
  return std::visit(
      [&](const auto& form) -> std::expected<MenuNodePtr, std::string> {
        using Form = std::decay_t<decltype(form)>;
        if constexpr (std::is_same_v<Form, ExistingRef>) {
          if (form.kind == MenuKind::menu) return std::unexpected(std::string(unexpected_kind));
          return c.find(form.rid, form.kind);
        } else if constexpr (std::is_same_v<Form, StockSpec>) {
          return stock_node(c, form.stock, form.text);
        } else if constexpr (std::is_same_v<Form, SubmenuSpec>) {
          auto node = std::make_shared<MenuNode>(MenuKind::submenu, form.id.value_or(next_menu_id()));
          node->set_text(form.text);
          node->set_enabled(form.enabled);
          if (form.icon) {
            auto image = menu_icon_image(*form.icon, c.table());
            if (!image) return std::unexpected(image.error());
            node->set_icon(*image);
          }
          if (auto added = add_children(c, *node, form.items, 0, false); !added) return std::unexpected(added.error());
          return node;
        } else {
          const ItemFields& f = form.fields;
          MenuKind kind = MenuKind::menu_item;
          ImageRecordPtr image;
          if constexpr (std::is_same_v<Form, CheckSpec>) kind = MenuKind::check;
          if constexpr (std::is_same_v<Form, IconSpec>) {
            kind = MenuKind::icon;
            auto icon = menu_icon_image(form.icon, c.table());
            if (!icon) return std::unexpected(icon.error());
            image = *icon;
          }
          auto node = plain_node(kind, f.id, f.text, f.enabled, f.accelerator);
          if constexpr (std::is_same_v<Form, CheckSpec>) node->set_checked(form.checked);
          node->set_icon(image);
          c.register_handler(node->id(), f.handler);
          return node;
        }
      },
      spec.form);
}

// The entries in list order at `position` onwards, or each at the front;
// the first failing entry ends it, the ones before it stay.
std::expected<void, std::string> add_children(const Context& c, MenuNode& container,
                                              const std::vector<MenuItemSpec>& items, std::size_t position,
                                              bool at_front) {
  for (const auto& spec : items) {
    auto child = node_from_spec(c, spec);
    if (!child) return std::unexpected(child.error());
    // A submenu inside itself would be an endless tree.
    if ((*child)->contains(container)) return std::unexpected(std::string(submenu_loop));
    container.insert(at_front ? 0 : position++, *child);
  }
  return {};
}

// ---- the commands ----

CommandResult new_object(const Context& c) {
  auto args = read_args(c.call, Arg<MenuKind>{"kind"}, OptionalArg<NewOptions>{"options"});
  if (!args) return std::unexpected(args.error());
  auto handler = channel_arg(c.app, c.call, "handler");
  if (!handler) return std::unexpected(handler.error());
  auto& [kind, maybe_options] = *args;
  const NewOptions options = maybe_options.value_or(NewOptions{});
  const bool enabled = options.enabled.value_or(true);
  const std::string text = options.text.value_or("");

  MenuNodePtr node;
  switch (kind) {
    case MenuKind::menu: {
      node = std::make_shared<MenuNode>(kind, options.id.value_or(next_menu_id()));
      if (auto added = add_children(c, *node, options.items.value_or(std::vector<MenuItemSpec>{}), 0, false); !added)
        return std::unexpected(added.error());
      break;
    }
    case MenuKind::menu_item:
    case MenuKind::check:
      node = plain_node(kind, options.id, text, enabled, options.accelerator);
      if (kind == MenuKind::check) node->set_checked(options.checked.value_or(false));
      break;
    case MenuKind::icon: {
      auto image = menu_icon_image(options.icon.value_or(MenuIconArgument{std::string("User")}), c.table());
      if (!image) return std::unexpected(image.error());
      node = plain_node(kind, options.id, text, enabled, options.accelerator);
      node->set_icon(*image);
      break;
    }
    case MenuKind::predefined: {
      if (!options.item) return std::unexpected(invalid_args_text("item", c.call.command, "command " + c.call.command +
                                                                                              " missing required key item"));
      auto made = stock_node(c, *options.item, options.text);
      if (!made) return std::unexpected(made.error());
      node = *made;
      break;
    }
    case MenuKind::submenu: {
      SubmenuSpec spec{options.id, text, enabled, options.items.value_or(std::vector<MenuItemSpec>{}), options.icon};
      auto made = node_from_spec(c, MenuItemSpec{std::move(spec)});
      if (!made) return std::unexpected(made.error());
      node = *made;
      break;
    }
  }
  json ref = c.hand_back(node, false);
  c.state.channels->add(node->id(), std::move(*handler));
  return ref;
}

MenuNodePtr stock_child(StockItem item, std::optional<AboutDetails> about = std::nullopt) {
  auto node = std::make_shared<MenuNode>(MenuKind::predefined, next_menu_id());
  node->set_stock(StockChoice{item, std::nullopt}, std::move(about));
  return node;
}

MenuNodePtr submenu_of(std::string id, std::string text, std::initializer_list<MenuNodePtr> children) {
  auto node = std::make_shared<MenuNode>(MenuKind::submenu, std::move(id));
  node->set_text(std::move(text));
  for (const auto& child : children) node->append(child);
  return node;
}

CommandResult create_default(const Context& c) {
  const auto& identity = c.app.manager().package_identity();
  AboutDetails details;
  details.name = identity.name;
  details.version = identity.version.to_string();
  auto menu = std::make_shared<MenuNode>(MenuKind::menu, next_menu_id());
  using enum StockItem;
  menu->append(submenu_of(next_menu_id(), "Edit",
                          {stock_child(undo), stock_child(redo), stock_child(separator), stock_child(cut),
                           stock_child(copy), stock_child(paste), stock_child(select_all)}));
  menu->append(submenu_of("__zarvo_window_menu__", "Window",
                          {stock_child(minimize), stock_child(maximize), stock_child(close_window)}));
  menu->append(submenu_of("__zarvo_help_menu__", "Help", {stock_child(StockItem::about, std::move(details))}));
  return c.hand_back(menu, false);
}

// The container under "rid" of a kind that the command serves.
std::expected<MenuNodePtr, std::string> container_arg(const Context& c) {
  auto args = read_args(c.call, Arg<ResourceId>{"rid"}, Arg<MenuKind>{"kind"});
  if (!args) return std::unexpected(args.error());
  auto& [rid, kind] = *args;
  if (!in_kinds(kind, containers)) return std::unexpected(std::string(unexpected_kind));
  return c.find(rid, kind);
}

CommandResult add_items(const Context& c, bool at_front, bool at_position) {
  auto container = container_arg(c);
  if (!container) return std::unexpected(container.error());
  auto items = arg<std::vector<MenuItemSpec>>(c.call, "items");
  if (!items) return std::unexpected(items.error());
  std::size_t position = (*container)->children().size();
  if (at_position) {
    auto at = arg<std::uint64_t>(c.call, "position");
    if (!at) return std::unexpected(at.error());
    position = static_cast<std::size_t>(*at);
  }
  if (auto added = add_children(c, **container, *items, position, at_front); !added)
    return std::unexpected(added.error());
  return nullptr;
}

CommandResult remove(const Context& c) {
  auto container = container_arg(c);
  if (!container) return std::unexpected(container.error());
  auto item = arg<ExistingRef>(c.call, "item");
  if (!item) return std::unexpected(item.error());
  if (item->kind == MenuKind::menu) return std::unexpected(unexpected_kind);
  auto child = c.find(item->rid, item->kind);
  if (!child) return std::unexpected(child.error());
  if (!(*container)->remove(**child)) return std::unexpected(not_a_child);
  return nullptr;
}

CommandResult remove_at(const Context& c) {
  auto container = container_arg(c);
  if (!container) return std::unexpected(container.error());
  auto position = arg<std::uint64_t>(c.call, "position");
  if (!position) return std::unexpected(position.error());
  auto removed = (*container)->remove_at(static_cast<std::size_t>(*position));
  if (!removed) return nullptr;
  return c.hand_back(removed, true);
}

CommandResult items(const Context& c) {
  auto container = container_arg(c);
  if (!container) return std::unexpected(container.error());
  json out = json::array();
  for (const auto& child : (*container)->children()) out.push_back(c.hand_back(child, true));
  return out;
}

CommandResult get(const Context& c) {
  auto container = container_arg(c);
  if (!container) return std::unexpected(container.error());
  auto id = arg<std::string>(c.call, "id");
  if (!id) return std::unexpected(id.error());
  for (const auto& child : (*container)->children())
    if (child->id() == *id) return c.hand_back(child, true);
  return nullptr;
}

// The item under "rid" of a kind in `kinds`.
std::expected<MenuNodePtr, std::string> item_arg(const Context& c, std::initializer_list<MenuKind> kinds) {
  auto args = read_args(c.call, Arg<ResourceId>{"rid"}, Arg<MenuKind>{"kind"});
  if (!args) return std::unexpected(args.error());
  auto& [rid, kind] = *args;
  if (!in_kinds(kind, kinds)) return std::unexpected(std::string(unexpected_kind));
  return c.find(rid, kind);
}

constexpr std::initializer_list<MenuKind> texted = {MenuKind::menu_item, MenuKind::predefined, MenuKind::submenu,
                                                    MenuKind::check, MenuKind::icon};
constexpr std::initializer_list<MenuKind> enablable = {MenuKind::menu_item, MenuKind::submenu, MenuKind::check,
                                                       MenuKind::icon};
constexpr std::initializer_list<MenuKind> with_shortcut = {MenuKind::menu_item, MenuKind::check, MenuKind::icon};
constexpr std::initializer_list<MenuKind> with_icon = {MenuKind::submenu, MenuKind::icon};

CommandResult text(const Context& c) {
  auto node = item_arg(c, texted);
  if (!node) return std::unexpected(node.error());
  return (*node)->text();
}

CommandResult set_text(const Context& c) {
  auto node = item_arg(c, texted);
  if (!node) return std::unexpected(node.error());
  auto text = arg<std::string>(c.call, "text");
  if (!text) return std::unexpected(text.error());
  (*node)->set_text(std::move(*text));
  return nullptr;
}

CommandResult is_enabled(const Context& c) {
  auto node = item_arg(c, enablable);
  if (!node) return std::unexpected(node.error());
  return (*node)->enabled();
}

CommandResult set_enabled(const Context& c) {
  auto node = item_arg(c, enablable);
  if (!node) return std::unexpected(node.error());
  auto enabled = arg<bool>(c.call, "enabled");
  if (!enabled) return std::unexpected(enabled.error());
  (*node)->set_enabled(*enabled);
  return nullptr;
}

// A text that does not parse takes the shortcut away.
CommandResult set_accelerator(const Context& c) {
  auto node = item_arg(c, with_shortcut);
  if (!node) return std::unexpected(node.error());
  auto accelerator = optional_arg<std::string>(c.call, "accelerator");
  if (!accelerator) return std::unexpected(accelerator.error());
  (*node)->set_accelerator(accelerator_of(*accelerator));
  return nullptr;
}

std::expected<MenuNodePtr, std::string> check_arg(const Context& c) {
  auto rid = arg<ResourceId>(c.call, "rid");
  if (!rid) return std::unexpected(rid.error());
  return c.find(*rid, MenuKind::check);
}

CommandResult is_checked(const Context& c) {
  auto node = check_arg(c);
  if (!node) return std::unexpected(node.error());
  return (*node)->checked();
}

CommandResult set_checked(const Context& c) {
  auto node = check_arg(c);
  if (!node) return std::unexpected(node.error());
  auto checked = arg<bool>(c.call, "checked");
  if (!checked) return std::unexpected(checked.error());
  (*node)->set_checked(*checked);
  return nullptr;
}

CommandResult set_icon(const Context& c) {
  auto node = item_arg(c, with_icon);
  if (!node) return std::unexpected(node.error());
  auto icon = optional_arg<MenuIconArgument>(c.call, "icon");
  if (!icon) return std::unexpected(icon.error());
  ImageRecordPtr image;
  if (*icon) {
    auto made = menu_icon_image(**icon, c.table());
    if (!made) return std::unexpected(made.error());
    image = *made;
  }
  (*node)->set_icon(std::move(image));
  return nullptr;
}

CommandResult without_effect(const Context& c) {
  auto rid = arg<ResourceId>(c.call, "rid");
  if (!rid) return std::unexpected(rid.error());
  return nullptr;
}

// ---- menu bars and pop-ups (main thread) ----

// The window labelled so when it exists, else the calling window.
WindowRef window_for(const Context& c, const std::optional<std::string>& label) {
  auto& windows = c.app.manager().windows();
  if (label)
    if (auto named = windows.find(*label)) return named;
  return windows.find(c.call.view->window_label());
}

void show_bar(MenuState& state, const WindowRef& window, const MenuNodePtr& node, bool own) {
  auto& record = state.bars[window->label()];
  GtkWindow* native = window->native();
  if (record && native) {
    if (record->bar) gtk_widget_destroy(record->bar);
    if (record->accelerators) gtk_window_remove_accel_group(native, record->accelerators.get());
  }
  record = std::make_unique<WindowBar>();
  record->node = node;
  record->own = own;
  GtkBox* box = window->content_box();
  if (!native || !box) return;
  record->accelerators.reset(gtk_accel_group_new());
  gtk_window_add_accel_group(native, record->accelerators.get());
  GtkWidget* bar = gtk_menu_bar_new();
  record->bar = bar;
  g_object_add_weak_pointer(G_OBJECT(bar), reinterpret_cast<gpointer*>(&record->bar));
  node->show_in(GTK_MENU_SHELL(bar), MenuPlacement{record->accelerators.get(), state.host});
  gtk_box_pack_start(box, bar, FALSE, FALSE, 0);
  gtk_box_reorder_child(box, bar, 0);
  gtk_widget_show_all(bar);
}

// The record of a live window; a closed window's record goes.
WindowBar* bar_of(MenuState& state, const WindowRef& window) {
  auto it = state.bars.find(window->label());
  if (it == state.bars.end()) return nullptr;
  return it->second.get();
}

using MainAnswer = std::optional<std::expected<json, std::string>>;

CommandResult from_main(const Context& c, std::function<std::expected<json, std::string>()> work) {
  auto answer = c.app.ask_main([work = std::move(work)]() -> MainAnswer { return work(); });
  if (!answer) return std::unexpected(CommandError(answer.error()));
  if (!*answer) return std::unexpected(answer->error());
  return **answer;
}

CommandResult set_as_window_menu(const Context& c) {
  auto args = read_args(c.call, Arg<ResourceId>{"rid"}, OptionalArg<std::string>{"window"});
  if (!args) return std::unexpected(args.error());
  auto& [rid, label] = *args;
  auto menu = c.find(rid, MenuKind::menu);
  if (!menu) return std::unexpected(menu.error());
  return from_main(c, [&c, menu = *menu, label]() -> std::expected<json, std::string> {
    auto window = window_for(c, label);
    if (!window) return std::unexpected(std::string("window not found"));
    MenuNodePtr previous;
    if (auto* bar = bar_of(c.state, window)) {
      if (bar->node == menu) return std::unexpected(std::string(already_shown));
      previous = bar->node;
    }
    show_bar(c.state, window, menu, true);
    return previous ? c.hand_back(previous, false) : json(nullptr);
  });
}

CommandResult set_as_app_menu(const Context& c) {
  auto rid = arg<ResourceId>(c.call, "rid");
  if (!rid) return std::unexpected(rid.error());
  auto menu = c.find(*rid, MenuKind::menu);
  if (!menu) return std::unexpected(menu.error());
  return from_main(c, [&c, menu = *menu]() -> std::expected<json, std::string> {
    MenuNodePtr previous = std::exchange(c.state.app_menu, menu);
    for (const auto& window : c.app.manager().windows().all()) {
      if (!window->alive()) continue;
      auto* bar = bar_of(c.state, window);
      if (bar && (bar->own || bar->node == menu)) continue;
      show_bar(c.state, window, menu, false);
    }
    return previous ? c.hand_back(previous, false) : json(nullptr);
  });
}

void destroy_when_closed(GtkWidget* menu) {
  g_signal_connect(menu, "deactivate", G_CALLBACK(+[](GtkWidget* w, gpointer) {
                     // Later: the activated item still runs after the menu closes.
                     g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, +[](gpointer p) -> gboolean {
                       gtk_widget_destroy(GTK_WIDGET(p));
                       return G_SOURCE_REMOVE;
                     }, g_object_ref(w), g_object_unref);
                   }),
                   nullptr);
}

CommandResult popup(const Context& c) {
  auto container = container_arg(c);
  if (!container) return std::unexpected(container.error());
  auto args = read_args(c.call, OptionalArg<std::string>{"window"}, OptionalArg<PopupAt>{"at"});
  if (!args) return std::unexpected(args.error());
  auto& [label, at] = *args;
  return from_main(c, [&c, menu = *container, label, at]() -> std::expected<json, std::string> {
    auto window = window_for(c, label);
    if (!window) return std::unexpected(std::string("window not found"));
    GtkWindow* native = window->native();
    GdkWindow* surface = native ? gtk_widget_get_window(GTK_WIDGET(native)) : nullptr;
    if (!surface) return json(nullptr);  // a window with nothing on screen yet
    GdkRectangle rect{0, 0, 1, 1};
    if (at) {
      const double scale = at->physical ? gtk_widget_get_scale_factor(GTK_WIDGET(native)) : 1.0;
      rect.x = static_cast<int>(at->x / scale);
      rect.y = static_cast<int>(at->y / scale);
    } else if (GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(surface))) {
      gdk_window_get_device_position(surface, gdk_seat_get_pointer(seat), &rect.x, &rect.y, nullptr);
    }
    GtkWidget* shown = gtk_menu_new();
    menu->show_in(GTK_MENU_SHELL(shown), MenuPlacement{nullptr, c.state.host});
    gtk_menu_attach_to_widget(GTK_MENU(shown), GTK_WIDGET(native), nullptr);
    destroy_when_closed(shown);
    gtk_widget_show_all(shown);
    gtk_menu_popup_at_rect(GTK_MENU(shown), surface, &rect, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST, nullptr);
    return json(nullptr);
  });
}

// ---- the module ----

using Command = CommandResult (*)(const Context&);

class MenuModule final : public CommandModule {
 public:
  explicit MenuModule(std::shared_ptr<MenuState> state)
      : CommandModule("menu", CommandTable(rows(state))), state_(std::move(state)) {}

  std::expected<void, std::string> setup(ShellHandle& app, const nlohmann::json&) override {
    state_->channels = std::make_unique<MenuChannelMap>();
    state_->host = std::make_shared<ShellMenuHost>(app);
    return {};
  }

  void on_run_event(ShellHandle&, const RunEvent& event) override {
    if (event.kind == RunEventKind::menu && state_->channels) state_->channels->send_click(event.detail);
  }

 private:
  static CommandRow row(std::string_view name, RunsOn runs_on, Command command,
                        const std::shared_ptr<MenuState>& state) {
    return {name, runs_on, [command, state](const CommandCall& call) -> CommandResult {
              if (!call.call.view) return std::unexpected(view_gone);
              if (!state->channels) return std::unexpected("the menu module is not set up");
              return command(Context{call.app, call.call, *state});
            }};
  }

  static std::vector<CommandRow> rows(const std::shared_ptr<MenuState>& s) {
    constexpr auto main = RunsOn::main_thread;
    return {
        row("new", main, new_object, s),
        row("create_default", main, create_default, s),
        row("append", main, [](const Context& c) { return add_items(c, false, false); }, s),
        row("prepend", main, [](const Context& c) { return add_items(c, true, false); }, s),
        row("insert", main, [](const Context& c) { return add_items(c, false, true); }, s),
        row("remove", main, remove, s),
        row("remove_at", main, remove_at, s),
        row("items", main, items, s),
        row("get", main, get, s),
        row("popup", RunsOn::worker, popup, s),
        row("set_as_app_menu", RunsOn::worker, set_as_app_menu, s),
        row("set_as_window_menu", RunsOn::worker, set_as_window_menu, s),
        row("set_as_windows_menu_for_nsapp", main, without_effect, s),
        row("set_as_help_menu_for_nsapp", main, without_effect, s),
        row("text", main, text, s),
        row("set_text", main, set_text, s),
        row("is_enabled", main, is_enabled, s),
        row("set_enabled", main, set_enabled, s),
        row("set_accelerator", main, set_accelerator, s),
        row("is_checked", main, is_checked, s),
        row("set_checked", main, set_checked, s),
        row("set_icon", main, set_icon, s),
    };
  }

  std::shared_ptr<MenuState> state_;
};

}  // namespace
}  // namespace menu

std::shared_ptr<Module> make_menu_module() {
  return std::make_shared<menu::MenuModule>(std::make_shared<menu::MenuState>());
}

}  // namespace zarvo
