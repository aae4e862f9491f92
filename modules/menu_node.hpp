// One menu object as pages know it (a menu, a submenu, an item) and every
// place it appears on screen.  The object is the model: a menu bar, a
// context menu or a submenu shows GTK widgets made from it, and a change to
// the object reaches each of them.
//
// Objects are changed, and widgets made, on the main thread only.  An object
// holds no GTK reference of its own; each widget holds its object, so an
// object that is no longer shown may be let go on any thread.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "modules/menu_item_spec.hpp"
#include "shell/core/image_record.hpp"
#include "shell/core/page_resource_table.hpp"

typedef struct _GtkWidget GtkWidget;
typedef struct _GtkMenuShell GtkMenuShell;
typedef struct _GtkWindow GtkWindow;
typedef struct _GtkAccelGroup GtkAccelGroup;

namespace zarvo::menu {

class MenuNode;
using MenuNodePtr = std::shared_ptr<MenuNode>;

// What the widgets ask of the application (main thread).
class MenuHost {
 public:
  virtual ~MenuHost() = default;
  // The user activated the item with this id.
  virtual void activated(const std::string& id) = 0;
  // The action of a stock item, for the window the menu belongs to (null
  // when there is none).
  virtual void stock_action(const MenuNode& item, GtkWindow* window) = 0;
};

// How one top-level menu is shown: with the window's accelerator group for
// a menu bar (none for a context menu), and the host.
struct MenuPlacement {
  GtkAccelGroup* accelerators = nullptr;
  std::shared_ptr<MenuHost> host;
};

// The next id of the process-wide counter, as decimal text (1, 2, ...).
std::string next_menu_id();

// The About dialog's details; the icon is resolved when the item is made.
struct AboutDetails {
  std::optional<std::string> name, version, short_version, comments, copyright, license, website, website_label,
      credits;
  std::vector<std::string> authors;
  ImageRecordPtr icon;
};

class MenuNode final : public PageResource, public std::enable_shared_from_this<MenuNode> {
 public:
  MenuNode(MenuKind kind, std::string id);
  ~MenuNode() override;
  MenuNode(const MenuNode&) = delete;
  MenuNode& operator=(const MenuNode&) = delete;

  MenuKind kind() const { return kind_; }
  const std::string& id() const { return id_; }
  bool is_container() const { return kind_ == MenuKind::menu || kind_ == MenuKind::submenu; }

  // The label as shown: a stock item's own unless a text replaces it.
  std::string text() const;
  void set_text(std::string text);
  bool enabled() const { return enabled_; }
  void set_enabled(bool enabled);
  bool checked() const { return checked_; }
  // From a page: updates every appearance without reporting a click.
  void set_checked(bool checked);
  // GTK accelerator text, or none.
  void set_accelerator(std::optional<std::string> accelerator);
  const std::optional<std::string>& accelerator() const { return accelerator_; }
  // Null: no image (a system icon name, or none at all).
  void set_icon(ImageRecordPtr icon);

  void set_stock(StockChoice stock, std::optional<AboutDetails> about);
  const std::optional<StockChoice>& stock() const { return stock_; }
  const std::optional<AboutDetails>& about() const { return about_; }

  const std::vector<MenuNodePtr>& children() const { return children_; }
  // Whether `candidate` is this node or lies anywhere below it.
  bool contains(const MenuNode& candidate) const;
  // A position beyond the end appends.
  void insert(std::size_t position, MenuNodePtr child);
  void append(MenuNodePtr child) { insert(children_.size(), std::move(child)); }
  // False when `child` is not a direct child; otherwise its first place.
  bool remove(const MenuNode& child);
  // The removed child, or null when there is none at that position.
  MenuNodePtr remove_at(std::size_t position);

  // Fills an empty menu bar or menu with this container's children, and
  // keeps it in step from now on.
  void show_in(GtkMenuShell* shell, const MenuPlacement& placement);

 private:
  GtkWidget* make_widget(const std::shared_ptr<const MenuPlacement>& placement);
  void attach_shell(GtkMenuShell* shell, std::shared_ptr<const MenuPlacement> placement);
  void refresh_label(GtkWidget* widget) const;
  void refresh_image(GtkWidget* widget) const;
  void apply_accelerator(GtkWidget* widget, bool add) const;
  void on_activate(GtkWidget* widget);

  MenuKind kind_;
  std::string id_;
  std::string text_;
  bool text_given_ = false;
  bool enabled_ = true;
  bool checked_ = false;
  bool syncing_ = false;  // widgets are being set from the model, not by the user
  std::optional<std::string> accelerator_;
  ImageRecordPtr icon_;
  std::optional<StockChoice> stock_;
  std::optional<AboutDetails> about_;
  std::vector<MenuNodePtr> children_;
  std::vector<GtkWidget*> widgets_;    // items: one per appearance
  std::vector<GtkMenuShell*> shells_;  // containers: one per appearance
};

// The label of a stock item.
std::string stock_label(StockItem item, const std::optional<AboutDetails>& about);
// The shortcut a stock item shows (GTK accelerator text), or none.
std::optional<std::string> stock_accelerator(StockItem item);
// Whether this platform shows the stock item at all.
bool stock_item_shown(StockItem item);

}  // namespace zarvo::menu
