#include "modules/menu_node.hpp"

#include <gtk/gtk.h>

#include <algorithm>
#include <array>
#include <atomic>

#include "shell/base/callback_guard.hpp"
#include "shell/base/glib_ptr.hpp"

namespace zarvo::menu {

namespace {

constexpr const char* node_key = "zarvo-menu-node";
constexpr const char* placement_key = "zarvo-menu-placement";
constexpr const char* label_key = "zarvo-menu-label";
constexpr const char* image_key = "zarvo-menu-image";
constexpr int icon_size = 16;

using PlacementPtr = std::shared_ptr<const MenuPlacement>;

std::atomic<std::uint64_t> id_counter{1};

struct StockEntry {
  StockItem item;
  const char* label;
  const char* accelerator;  // shown only: the web view handles these keys itself
  bool shown;
};

constexpr std::array<StockEntry, 18> stock_entries{{
    {StockItem::separator, "", nullptr, true},
    {StockItem::copy, "Copy", "<Control>c", true},
    {StockItem::cut, "Cut", "<Control>x", true},
    {StockItem::paste, "Paste", "<Control>v", true},
    {StockItem::select_all, "Select All", "<Control>a", true},
    {StockItem::undo, "Undo", "<Control>z", true},
    {StockItem::redo, "Redo", "<Shift><Control>z", true},
    {StockItem::minimize, "Minimize", nullptr, true},
    {StockItem::maximize, "Maximize", nullptr, true},
    {StockItem::fullscreen, "Toggle Full Screen", nullptr, true},
    {StockItem::hide, "Hide", nullptr, true},
    {StockItem::hide_others, "Hide Others", nullptr, false},
    {StockItem::show_all, "Show All", nullptr, false},
    {StockItem::close_window, "Close Window", nullptr, true},
    {StockItem::quit, "Quit", nullptr, true},
    {StockItem::about, "About", nullptr, true},
    {StockItem::services, "Services", nullptr, false},
    {StockItem::bring_all_to_front, "Bring All to Front", nullptr, false},
}};

const StockEntry& stock_entry(StockItem item) {
  for (const auto& entry : stock_entries)
    if (entry.item == item) return entry;
  return stock_entries[0];
}

template <class T>
T* data_of(gpointer object, const char* key) {
  return static_cast<T*>(g_object_get_data(G_OBJECT(object), key));
}

template <class T>
void keep_on(gpointer object, const char* key, T value) {
  g_object_set_data_full(G_OBJECT(object), key, new T(std::move(value)),
                         [](gpointer p) { delete static_cast<T*>(p); });
}

// The GTK children of a shell, in order (the list is ours to free).
std::vector<GtkWidget*> shell_children(GtkMenuShell* shell) {
  GListPtr list(gtk_container_get_children(GTK_CONTAINER(shell)));
  std::vector<GtkWidget*> out;
  for (GList* l = list.get(); l; l = l->next) out.push_back(GTK_WIDGET(l->data));
  return out;
}

GObjectPtr<GdkPixbuf> icon_pixbuf(const ImageRecord& image) {
  if (image.width == 0 || image.height == 0) return nullptr;
  GBytesPtr bytes(g_bytes_new(image.rgba.data(), image.rgba.size()));
  GObjectPtr<GdkPixbuf> full(gdk_pixbuf_new_from_bytes(bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8,
                                                       static_cast<int>(image.width), static_cast<int>(image.height),
                                                       static_cast<int>(image.width) * 4));
  if (!full || (image.width <= icon_size && image.height <= icon_size)) return full;
  return GObjectPtr<GdkPixbuf>(gdk_pixbuf_scale_simple(full.get(), icon_size, icon_size, GDK_INTERP_BILINEAR));
}

}  // namespace

std::string next_menu_id() { return std::to_string(id_counter.fetch_add(1)); }

std::string stock_label(StockItem item, const std::optional<AboutDetails>& about) {
  if (item == StockItem::about && about && about->name) return "About " + *about->name;
  return stock_entry(item).label;
}

std::optional<std::string> stock_accelerator(StockItem item) {
  if (const char* accelerator = stock_entry(item).accelerator) return std::string(accelerator);
  return std::nullopt;
}

bool stock_item_shown(StockItem item) { return stock_entry(item).shown; }

MenuNode::MenuNode(MenuKind kind, std::string id) : kind_(kind), id_(std::move(id)) {}

// Every widget holds its node, so none is left to let go here.
MenuNode::~MenuNode() = default;

std::string MenuNode::text() const {
  if (stock_ && !text_given_) return stock_label(stock_->item, about_);
  return text_;
}

void MenuNode::set_text(std::string text) {
  text_ = std::move(text);
  text_given_ = true;
  for (GtkWidget* widget : widgets_) refresh_label(widget);
}

void MenuNode::set_enabled(bool enabled) {
  enabled_ = enabled;
  for (GtkWidget* widget : widgets_) gtk_widget_set_sensitive(widget, enabled);
}

void MenuNode::set_checked(bool checked) {
  checked_ = checked;
  // GTK activates a check item whose state changes; that is no click.
  syncing_ = true;
  for (GtkWidget* widget : widgets_) gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), checked);
  syncing_ = false;
}

void MenuNode::set_accelerator(std::optional<std::string> accelerator) {
  for (GtkWidget* widget : widgets_) apply_accelerator(widget, false);
  accelerator_ = std::move(accelerator);
  for (GtkWidget* widget : widgets_) apply_accelerator(widget, true);
}

void MenuNode::set_icon(ImageRecordPtr icon) {
  icon_ = std::move(icon);
  for (GtkWidget* widget : widgets_) refresh_image(widget);
}

void MenuNode::set_stock(StockChoice stock, std::optional<AboutDetails> about) {
  stock_ = std::move(stock);
  about_ = std::move(about);
}

bool MenuNode::contains(const MenuNode& candidate) const {
  if (&candidate == this) return true;
  return std::ranges::any_of(children_, [&](const MenuNodePtr& child) { return child->contains(candidate); });
}

void MenuNode::insert(std::size_t position, MenuNodePtr child) {
  position = std::min(position, children_.size());
  children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(position), child);
  const auto shells = shells_;
  for (GtkMenuShell* shell : shells) {
    const auto* placement = data_of<PlacementPtr>(shell, placement_key);
    GtkWidget* widget = child->make_widget(*placement);
    gtk_menu_shell_insert(shell, widget, static_cast<int>(position));
    gtk_widget_show_all(widget);
  }
}

bool MenuNode::remove(const MenuNode& child) {
  auto it = std::ranges::find_if(children_, [&](const MenuNodePtr& c) { return c.get() == &child; });
  if (it == children_.end()) return false;
  remove_at(static_cast<std::size_t>(it - children_.begin()));
  return true;
}

MenuNodePtr MenuNode::remove_at(std::size_t position) {
  if (position >= children_.size()) return nullptr;
  MenuNodePtr child = children_[position];
  children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(position));
  const auto shells = shells_;
  for (GtkMenuShell* shell : shells) {
    auto widgets = shell_children(shell);
    if (position < widgets.size()) gtk_widget_destroy(widgets[position]);
  }
  return child;
}

void MenuNode::show_in(GtkMenuShell* shell, const MenuPlacement& placement) {
  attach_shell(shell, std::make_shared<const MenuPlacement>(placement));
}

void MenuNode::attach_shell(GtkMenuShell* shell, PlacementPtr placement) {
  keep_on(shell, node_key, shared_from_this());
  keep_on(shell, placement_key, placement);
  shells_.push_back(shell);
  g_signal_connect(shell, "destroy", G_CALLBACK(+[](GtkWidget* w, gpointer self) {
                     auto& shells = static_cast<MenuNode*>(self)->shells_;
                     std::erase(shells, reinterpret_cast<GtkMenuShell*>(w));
                   }),
                   this);
  for (const auto& child : children_) {
    GtkWidget* widget = child->make_widget(placement);
    gtk_menu_shell_append(shell, widget);
    gtk_widget_show_all(widget);
  }
}

GtkWidget* MenuNode::make_widget(const PlacementPtr& placement) {
  GtkWidget* widget = nullptr;
  if (stock_ && stock_->item == StockItem::separator) {
    widget = gtk_separator_menu_item_new();
  } else {
    widget = kind_ == MenuKind::check ? gtk_check_menu_item_new() : gtk_menu_item_new();
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    GtkWidget* image = gtk_image_new();
    gtk_widget_set_no_show_all(image, TRUE);
    GtkWidget* label = gtk_accel_label_new("");
    gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
    gtk_widget_set_hexpand(label, TRUE);
    gtk_container_add(GTK_CONTAINER(box), image);
    gtk_container_add(GTK_CONTAINER(box), label);
    gtk_container_add(GTK_CONTAINER(widget), box);
    g_object_set_data(G_OBJECT(widget), label_key, label);
    g_object_set_data(G_OBJECT(widget), image_key, image);
  }
  if (stock_ && !stock_item_shown(stock_->item)) gtk_widget_set_no_show_all(widget, TRUE);
  keep_on(widget, node_key, shared_from_this());
  keep_on(widget, placement_key, placement);
  widgets_.push_back(widget);
  g_signal_connect(widget, "destroy", G_CALLBACK(+[](GtkWidget* w, gpointer self) {
                     std::erase(static_cast<MenuNode*>(self)->widgets_, w);
                   }),
                   this);

  refresh_label(widget);
  refresh_image(widget);
  gtk_widget_set_sensitive(widget, enabled_);
  if (kind_ == MenuKind::check) {
    syncing_ = true;
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), checked_);
    syncing_ = false;
  }
  apply_accelerator(widget, true);

  if (kind_ == MenuKind::submenu) {
    GtkWidget* submenu = gtk_menu_new();
    attach_shell(GTK_MENU_SHELL(submenu), placement);
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget), submenu);
  } else {
    g_signal_connect(widget, "activate", G_CALLBACK(+[](GtkWidget* w, gpointer self) {
                       guarded("menu item activation", [&] { static_cast<MenuNode*>(self)->on_activate(w); });
                     }),
                     this);
  }
  return widget;
}

void MenuNode::refresh_label(GtkWidget* widget) const {
  if (auto* label = data_of<GtkLabel>(widget, label_key)) gtk_label_set_text(label, text().c_str());
}

void MenuNode::refresh_image(GtkWidget* widget) const {
  auto* image = data_of<GtkImage>(widget, image_key);
  if (!image) return;
  GObjectPtr<GdkPixbuf> pixbuf = icon_ ? icon_pixbuf(*icon_) : nullptr;
  if (pixbuf) {
    gtk_image_set_from_pixbuf(image, pixbuf.get());
    gtk_widget_show(GTK_WIDGET(image));
  } else {
    gtk_image_clear(image);
    gtk_widget_hide(GTK_WIDGET(image));
  }
}

// add false takes the shortcut away again (before it changes).
void MenuNode::apply_accelerator(GtkWidget* widget, bool add) const {
  auto* label = data_of<GtkAccelLabel>(widget, label_key);
  if (!label) return;
  std::optional<std::string> shown = accelerator_;
  bool active = true;
  if (stock_) {
    shown = stock_accelerator(stock_->item);
    active = false;
  }
  guint key = 0;
  GdkModifierType mods = GdkModifierType(0);
  if (shown) gtk_accelerator_parse(shown->c_str(), &key, &mods);
  if (!add || key == 0) {
    if (key != 0 && active) {
      if (const auto* placement = data_of<PlacementPtr>(widget, placement_key); placement && (*placement)->accelerators)
        gtk_widget_remove_accelerator(widget, (*placement)->accelerators, key, mods);
    }
    gtk_accel_label_set_accel(label, 0, GdkModifierType(0));
    return;
  }
  gtk_accel_label_set_accel(label, key, mods);
  if (!active) return;
  if (const auto* placement = data_of<PlacementPtr>(widget, placement_key); placement && (*placement)->accelerators)
    gtk_widget_add_accelerator(widget, "activate", (*placement)->accelerators, key, mods, GTK_ACCEL_VISIBLE);
}

namespace {

// The application window a menu widget belongs to: up through its parents
// and, for a menu, the widget it is attached to.
GtkWindow* owning_window(GtkWidget* widget) {
  while (widget) {
    if (GTK_IS_MENU(widget)) {
      widget = gtk_menu_get_attach_widget(GTK_MENU(widget));
    } else if (GTK_IS_WINDOW(widget) && gtk_window_get_window_type(GTK_WINDOW(widget)) == GTK_WINDOW_TOPLEVEL) {
      return GTK_WINDOW(widget);
    } else {
      widget = gtk_widget_get_parent(widget);
    }
  }
  return nullptr;
}

}  // namespace

void MenuNode::on_activate(GtkWidget* widget) {
  if (syncing_) return;
  // Keep our own reference: the action may take the widget away.
  MenuNodePtr self = shared_from_this();
  if (kind_ == MenuKind::check) {
    checked_ = gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(widget));
    syncing_ = true;
    for (GtkWidget* other : widgets_)
      if (other != widget) gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(other), checked_);
    syncing_ = false;
  }
  const auto* placement = data_of<PlacementPtr>(widget, placement_key);
  if (!placement || !(*placement)->host) return;
  std::shared_ptr<MenuHost> host = (*placement)->host;
  if (stock_) host->stock_action(*this, owning_window(widget));
  host->activated(id_);
}

}  // namespace zarvo::menu
