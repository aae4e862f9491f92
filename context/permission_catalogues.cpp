/*
 * Holds the permission catalogues as constant tables and expands them into the rule maps that
 * permission references are looked up in. Each catalogue has a command table, from which an allow
 * and a deny rule per command are generated, and a default table, which is copied as the members
 * of its "default" set. Rules that carry a URL scope instead of a command come from a separate
 * table and are added in a second pass, once the catalogues exist. Listing a command here makes a
 * rule for it but grants nothing; granting is left to a capability that names the rule or a set.
 */
#include "context/permission_catalogues.hpp"

#include <algorithm>
#include <array>
#include <string>

namespace ferrowind {
namespace {

// Command names in byte order; default-set members as stored.
constexpr std::array<std::string_view, 6> clipboard_manager_commands{{
    "clear",
    "read_image",
    "read_text",
    "write_html",
    "write_image",
    "write_text",
}};
// With no members, "clipboard-manager:default" brings in no permission, so a capability has to
// name each clipboard command it wants.
constexpr std::array<std::string_view, 0> clipboard_manager_default{};

// The "core" catalogue has no commands of its own and gets no generated rules; it exists for its
// default set.
constexpr std::array<std::string_view, 0> core_commands{};
// These members point into other catalogues, so they carry the catalogue name: "core:path:default"
// is the default set of "core:path". Members without a prefix, as in the tables below, belong to
// their own catalogue.
constexpr std::array<std::string_view, 9> core_default{{
    "core:path:default",
    "core:event:default",
    "core:window:default",
    "core:webview:default",
    "core:app:default",
    "core:image:default",
    "core:resources:default",
    "core:menu:default",
    "core:tray:default",
}};

// The size given for a table must match its entries. A larger one still compiles and leaves empty
// names at the end, from which the builder would make rules called "allow-" and "deny-"; a smaller
// one does not compile.
constexpr std::array<std::string_view, 15> core_app_commands{{
    "app_hide",
    "app_show",
    "bundle_type",
    "default_window_icon",
    "fetch_data_store_identifiers",
    "identifier",
    "name",
    "register_listener",
    "remove_data_store",
    "remove_listener",
    "set_app_theme",
    "set_dock_visibility",
    "supports_multiple_windows",
    "version",
    "zarvo_version",
}};
// Seven commands are left out and need a grant by name: hiding and showing the application, the
// default icon, the two data store commands, the theme and the dock visibility.
constexpr std::array<std::string_view, 8> core_app_default{{
    "allow-version",
    "allow-name",
    "allow-zarvo-version",
    "allow-identifier",
    "allow-bundle-type",
    "allow-register-listener",
    "allow-remove-listener",
    "allow-supports-multiple-windows",
}};

constexpr std::array<std::string_view, 4> core_event_commands{{
    "emit",
    "emit_to",
    "listen",
    "unlisten",
}};
// Members are written as rule identifiers, with dashes, while the command table uses underscores:
// "emit_to" is granted by "allow-emit-to".
constexpr std::array<std::string_view, 4> core_event_default{{
    "allow-listen",
    "allow-unlisten",
    "allow-emit",
    "allow-emit-to",
}};

// "new" is also a command of the menu and tray catalogues. The rules do not clash because each
// catalogue keeps its own map.
constexpr std::array<std::string_view, 5> core_image_commands{{
    "from_bytes",
    "from_path",
    "new",
    "rgba",
    "size",
}};
constexpr std::array<std::string_view, 5> core_image_default{{
    "allow-new",
    "allow-from-bytes",
    "allow-from-path",
    "allow-rgba",
    "allow-size",
}};

constexpr std::array<std::string_view, 22> core_menu_commands{{
    "append",
    "create_default",
    "get",
    "insert",
    "is_checked",
    "is_enabled",
    "items",
    "new",
    "popup",
    "prepend",
    "remove",
    "remove_at",
    "set_accelerator",
    "set_as_app_menu",
    "set_as_help_menu_for_nsapp",
    "set_as_window_menu",
    "set_as_windows_menu_for_nsapp",
    "set_checked",
    "set_enabled",
    "set_icon",
    "set_text",
    "text",
}};
// Covers all 22 menu commands, in an order of its own. A command added to the table above stays
// outside the default set until it is listed here as well.
constexpr std::array<std::string_view, 22> core_menu_default{{
    "allow-new",
    "allow-append",
    "allow-prepend",
    "allow-insert",
    "allow-remove",
    "allow-remove-at",
    "allow-items",
    "allow-get",
    "allow-popup",
    "allow-create-default",
    "allow-set-as-app-menu",
    "allow-set-as-window-menu",
    "allow-text",
    "allow-set-text",
    "allow-is-enabled",
    "allow-set-enabled",
    "allow-set-accelerator",
    "allow-set-as-windows-menu-for-nsapp",
    "allow-set-as-help-menu-for-nsapp",
    "allow-is-checked",
    "allow-set-checked",
    "allow-set-icon",
}};

constexpr std::array<std::string_view, 8> core_path_commands{{
    "basename",
    "dirname",
    "extname",
    "is_absolute",
    "join",
    "normalize",
    "resolve",
    "resolve_directory",
}};
// Covers every path command.
constexpr std::array<std::string_view, 8> core_path_default{{
    "allow-resolve-directory",
    "allow-resolve",
    "allow-normalize",
    "allow-join",
    "allow-dirname",
    "allow-extname",
    "allow-basename",
    "allow-is-absolute",
}};

constexpr std::array<std::string_view, 1> core_resources_commands{{
    "close",
}};
// "close" is in the default set here, but the "core:window" command of the same name is not in its
// own; a grant holds for one catalogue only.
constexpr std::array<std::string_view, 1> core_resources_default{{
    "allow-close",
}};

constexpr std::array<std::string_view, 12> core_tray_commands{{
    "get_by_id",
    "new",
    "remove_by_id",
    "set_icon",
    "set_icon_as_template",
    "set_icon_with_as_template",
    "set_menu",
    "set_show_menu_on_left_click",
    "set_temp_dir_path",
    "set_title",
    "set_tooltip",
    "set_visible",
}};
// Covers all twelve tray commands.
constexpr std::array<std::string_view, 12> core_tray_default{{
    "allow-new",
    "allow-get-by-id",
    "allow-remove-by-id",
    "allow-set-icon",
    "allow-set-menu",
    "allow-set-tooltip",
    "allow-set-title",
    "allow-set-visible",
    "allow-set-temp-dir-path",
    "allow-set-icon-as-template",
    "allow-set-icon-with-as-template",
    "allow-set-show-menu-on-left-click",
}};

constexpr std::array<std::string_view, 18> core_webview_commands{{
    "clear_all_browsing_data",
    "create_webview",
    "create_webview_window",
    "get_all_webviews",
    "internal_toggle_devtools",
    "print",
    "reparent",
    "set_webview_auto_resize",
    "set_webview_background_color",
    "set_webview_focus",
    "set_webview_position",
    "set_webview_size",
    "set_webview_zoom",
    "webview_close",
    "webview_hide",
    "webview_position",
    "webview_show",
    "webview_size",
}};
// Only 4 of the 18 commands: listing the views, reading position and size, and the developer tools
// toggle. Creating, moving, resizing or closing a view has to be granted by name.
constexpr std::array<std::string_view, 4> core_webview_default{{
    "allow-get-all-webviews",
    "allow-webview-position",
    "allow-webview-size",
    "allow-internal-toggle-devtools",
}};

constexpr std::array<std::string_view, 78> core_window_commands{{
    "activity_name",
    "available_monitors",
    "center",
    "close",
    "create",
    "current_monitor",
    "cursor_position",
    "destroy",
    "get_all_windows",
    "hide",
    "inner_position",
    "inner_size",
    "internal_toggle_maximize",
    "is_always_on_top",
    "is_closable",
    "is_decorated",
    "is_enabled",
    "is_focused",
    "is_fullscreen",
    "is_maximizable",
    "is_maximized",
    "is_minimizable",
    "is_minimized",
    "is_resizable",
    "is_visible",
    "maximize",
    "minimize",
    "monitor_from_point",
    "outer_position",
    "outer_size",
    "primary_monitor",
    "request_user_attention",
    "scale_factor",
    "scene_identifier",
    "set_always_on_bottom",
    "set_always_on_top",
    "set_background_color",
    "set_badge_count",
    "set_badge_label",
    "set_closable",
    "set_content_protected",
    "set_cursor_grab",
    "set_cursor_icon",
    "set_cursor_position",
    "set_cursor_visible",
    "set_decorations",
    "set_effects",
    "set_enabled",
    "set_focus",
    "set_focusable",
    "set_fullscreen",
    "set_icon",
    "set_ignore_cursor_events",
    "set_max_size",
    "set_maximizable",
    "set_min_size",
    "set_minimizable",
    "set_overlay_icon",
    "set_position",
    "set_progress_bar",
    "set_resizable",
    "set_shadow",
    "set_simple_fullscreen",
    "set_size",
    "set_size_constraints",
    "set_skip_taskbar",
    "set_theme",
    "set_title",
    "set_title_bar_style",
    "set_visible_on_all_workspaces",
    "show",
    "start_dragging",
    "start_resize_dragging",
    "theme",
    "title",
    "toggle_maximize",
    "unmaximize",
    "unminimize",
}};
// 28 of the 78 commands. Apart from "allow-internal-toggle-maximize", the members name queries;
// commands that change a window, such as "set_focus" or "show", have to be granted separately.
constexpr std::array<std::string_view, 28> core_window_default{{
    "allow-get-all-windows",
    "allow-scale-factor",
    "allow-inner-position",
    "allow-outer-position",
    "allow-inner-size",
    "allow-outer-size",
    "allow-is-fullscreen",
    "allow-is-minimized",
    "allow-is-maximized",
    "allow-is-focused",
    "allow-is-decorated",
    "allow-is-resizable",
    "allow-is-maximizable",
    "allow-is-minimizable",
    "allow-is-closable",
    "allow-is-visible",
    "allow-is-enabled",
    "allow-title",
    "allow-current-monitor",
    "allow-primary-monitor",
    "allow-monitor-from-point",
    "allow-available-monitors",
    "allow-cursor-position",
    "allow-theme",
    "allow-is-always-on-top",
    "allow-activity-name",
    "allow-scene-identifier",
    "allow-internal-toggle-maximize",
}};

constexpr std::array<std::string_view, 16> notification_commands{{
    "batch",
    "cancel",
    "check_permissions",
    "create_channel",
    "delete_channel",
    "get_active",
    "get_pending",
    "is_permission_granted",
    "list_channels",
    "notify",
    "permission_state",
    "register_action_types",
    "register_listener",
    "remove_active",
    "request_permission",
    "show",
}};
// Covers all 16 notification commands, so "notification:default" needs no additions.
constexpr std::array<std::string_view, 16> notification_default{{
    "allow-is-permission-granted",
    "allow-request-permission",
    "allow-notify",
    "allow-register-action-types",
    "allow-register-listener",
    "allow-cancel",
    "allow-get-pending",
    "allow-remove-active",
    "allow-get-active",
    "allow-check-permissions",
    "allow-show",
    "allow-batch",
    "allow-list-channels",
    "allow-delete-channel",
    "allow-create-channel",
    "allow-permission-state",
}};

constexpr std::array<std::string_view, 3> opener_commands{{
    "open_path",
    "open_url",
    "reveal_item_in_dir",
}};
// "open_path" is left out. "allow-default-urls" matches no command: its rule comes from the URL
// scope table, and the name must be spelled the same in both places.
constexpr std::array<std::string_view, 3> opener_default{{
    "allow-open-url",
    "allow-reveal-item-in-dir",
    "allow-default-urls",
}};

constexpr std::array<std::string_view, 2> process_commands{{
    "exit",
    "restart",
}};
// Includes exit, so a capability meant to allow only a restart has to name "allow-restart" instead
// of this set.
constexpr std::array<std::string_view, 2> process_default{{
    "allow-exit",
    "allow-restart",
}};

constexpr std::array<std::string_view, 4> updater_commands{{
    "check",
    "download",
    "download_and_install",
    "install",
}};
// Covers all four updater commands, but takes effect only where a capability refers to it.
constexpr std::array<std::string_view, 4> updater_default{{
    "allow-check",
    "allow-download",
    "allow-install",
    "allow-download-and-install",
}};

// A command table and a default table do nothing until they are joined by a row here. The name is
// the part of a reference before the identifier, so renaming a row breaks the references that use
// it.
constexpr std::array<CatalogueData, 15> catalogues{{
    {"clipboard-manager", clipboard_manager_commands, clipboard_manager_default},
    {"core", core_commands, core_default},
    {"core:app", core_app_commands, core_app_default},
    {"core:event", core_event_commands, core_event_default},
    {"core:image", core_image_commands, core_image_default},
    {"core:menu", core_menu_commands, core_menu_default},
    {"core:path", core_path_commands, core_path_default},
    {"core:resources", core_resources_commands, core_resources_default},
    {"core:tray", core_tray_commands, core_tray_default},
    {"core:webview", core_webview_commands, core_webview_default},
    {"core:window", core_window_commands, core_window_default},
    {"notification", notification_commands, notification_default},
    {"opener", opener_commands, opener_default},
    {"process", process_commands, process_default},
    {"updater", updater_commands, updater_default},
}};

// Patterns by scheme: a "file:" URL, for example, begins with none of them.
constexpr std::array<std::string_view, 4> opener_default_urls{"mailto:*", "tel:*", "http://*", "https://*"};

// The first field must be the name of an existing catalogue, because the builder adds the rule to
// that catalogue.
constexpr std::array<UrlScopePermissionData, 1> url_scope_permissions{{
    {"opener", "allow-default-urls", opener_default_urls},
}};

// "set_badge_count" is allowed by "allow-set-badge-count".
std::string permission_suffix(std::string_view command) {
  std::string suffix(command);
  // Works on a copy, as the rule must still hold the command with its underscores.
  std::ranges::replace(suffix, '_', '-');
  return suffix;
}

}  // namespace

// Both spans refer to constant tables with static storage, so they stay valid for the life of the
// program.
std::span<const CatalogueData> catalogue_data() { return catalogues; }
std::span<const UrlScopePermissionData> url_scope_permission_data() { return url_scope_permissions; }

// Builds a new set of catalogues on each call. For "process", the two commands give four rules:
// allow-exit, deny-exit, allow-restart and deny-restart.
zarvo::PermissionCatalogs build_permission_catalogues() {
  zarvo::PermissionCatalogs catalogs;
  for (const CatalogueData& data : catalogues) {
    zarvo::PermissionCatalog catalog;
    for (std::string_view command : data.commands) {
      const std::string suffix = permission_suffix(command);
      zarvo::PermissionRule allow;
      allow.identifier = "allow-" + suffix;
      allow.commands_allowed = {std::string(command)};
      // The deny rule is a separate entry, so a command can be refused by name even where a
      // default set allows it.
      zarvo::PermissionRule deny;
      deny.identifier = "deny-" + suffix;
      deny.commands_denied = {std::string(command)};
      // std::move is only a cast here, so the identifier is still whole when it is passed as the
      // key.
      catalog.permissions.emplace(allow.identifier, std::move(allow));
      catalog.permissions.emplace(deny.identifier, std::move(deny));
    }
    // Set for every catalogue, even with no members. The members are copied as text and not looked
    // up here, so their spelling must match the rule identifiers exactly.
    catalog.default_set = zarvo::PermissionGroup{"default", "", {data.default_members.begin(), data.default_members.end()}};
    catalogs.emplace(std::string(data.name), std::move(catalog));
  }
  for (const UrlScopePermissionData& data : url_scope_permissions) {
    zarvo::PermissionRule rule;
    rule.identifier = std::string(data.identifier);
    // Creates the empty list first; the loop below adds to it through the pointer-like access,
    // which needs a value to be present.
    rule.scope_allow.emplace();
    for (std::string_view url : data.allowed_urls) {
      // Each pattern becomes its own object, such as {"url": "mailto:*"}, so the opener rule ends
      // with four scope items.
      rule.scope_allow->push_back(zarvo::ScopeItem::object({{"url", std::string(url)}}));
    }
    // Indexing finds the catalogue made in the first loop; an unknown name would create a new one
    // without a default set. The rule lists no commands, so it adds a scope but allows no command
    // by itself.
    catalogs[std::string(data.catalogue)].permissions.emplace(rule.identifier, std::move(rule));
  }
  return catalogs;
}

}  // namespace ferrowind
