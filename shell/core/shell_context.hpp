// The built-in application context: everything the framework needs to run one
// application, built once at start-up and read-only afterwards.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "permissions/permission_table.hpp"
#include "shell/core/semver.hpp"

namespace zarvo {

struct Rgba8 {
  std::uint8_t r = 0, g = 0, b = 0, a = 0;
  bool operator==(const Rgba8&) const = default;
};

enum class TitleBarStyle { visible, transparent, overlay };
enum class Theme { light, dark };

// What a window loads: an external URL, a path of the framework's own scheme,
// or a URL of another custom scheme.  Only the text is kept; the builder has
// already checked that an external URL parses.
struct WindowUrl {
  enum class Kind { external, app_path, custom };
  Kind kind = Kind::app_path;
  std::string text = "index.html";
};

struct WindowSpec {
  std::string label = "main";
  bool create = true;
  WindowUrl url;
  std::optional<std::string> user_agent;
  bool drag_drop_enabled = true;
  bool center = false;
  std::optional<double> x, y;
  double width = 800.0, height = 600.0;
  std::optional<double> min_width, min_height, max_width, max_height;
  bool resizable = true, maximizable = true, minimizable = true, closable = true;
  std::string title = "Zarvo App";
  bool fullscreen = false;
  bool focus = true;
  bool focusable = true;
  bool transparent = false;
  bool maximized = false;
  bool visible = true;
  bool decorations = true;
  bool always_on_bottom = false, always_on_top = false;
  bool visible_on_all_workspaces = false;
  bool content_protected = false;
  bool skip_taskbar = false;
  std::optional<std::string> window_classname;
  std::optional<Theme> theme;
  TitleBarStyle title_bar_style = TitleBarStyle::visible;
  bool hidden_title = false;
  bool accept_first_mouse = false;
  bool shadow = true;
  bool incognito = false;
  std::optional<std::string> parent;
  std::optional<std::string> proxy_url;
  bool zoom_hotkeys_enabled = false;
  bool browser_extensions_enabled = false;
  bool use_https_scheme = false;
  std::optional<bool> devtools;
  std::optional<Rgba8> background_color;
  bool javascript_disabled = false;
  bool allow_link_preview = true;
  std::optional<std::string> data_directory;
  bool general_autofill_enabled = true;
};

struct SecuritySpec {
  std::optional<std::string> csp;
  std::optional<std::string> dev_csp;
  bool freeze_prototype = false;
  bool disable_asset_csp_modification = false;
  bool asset_protocol_enabled = false;
  std::vector<std::string> asset_protocol_scope;
  enum class Pattern { brownfield, isolation } pattern = Pattern::brownfield;
  std::optional<std::map<std::string, std::string>> extra_headers;
};

struct BundleSpec {
  bool active = false;
  std::string targets = "all";
  std::vector<std::string> icons;
  std::optional<std::string> publisher;
  std::optional<std::string> legal_notice;
};

struct BuildSpec {
  std::optional<std::string> dev_url;
  std::optional<std::string> frontend_dist;
  bool remove_unused_commands = false;
};

struct ShellConfig {
  std::optional<std::string> product_name;
  std::optional<std::string> version;
  std::string identifier;
  std::vector<WindowSpec> windows;
  SecuritySpec security;
  bool macos_private_api = false;
  bool inject_global_api = false;
  bool enable_gtk_app_id = false;
  BuildSpec build;
  BundleSpec bundle;
  // Plug-in name to its settings; a plug-in without an entry is set up with null.
  std::map<std::string, nlohmann::json> plugin_settings;
};

// Embedded front-end assets.  The shell's front end is remote, so the table it
// builds is empty; the operations exist for the framework's own scheme.
struct AssetTable {
  std::map<std::string, std::vector<std::uint8_t>> assets;
  std::vector<std::string> global_hashes;
  std::map<std::string, std::vector<std::string>> page_hashes;

  const std::vector<std::uint8_t>* find(std::string_view path) const {
    auto it = assets.find(std::string(path));
    return it == assets.end() ? nullptr : &it->second;
  }
};

// Raw straight-alpha RGBA pixels, row by row; the pixels are constant data.
struct AppIcon {
  std::span<const std::uint8_t> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct PackageIdentity {
  std::string name;
  SemVer version;
  std::string_view authors;
  std::string_view description;
  std::string_view package_name;
};

struct ShellContext {
  ShellConfig config;
  std::unique_ptr<AssetTable> assets;
  std::optional<AppIcon> window_icon;
  std::optional<std::vector<std::uint8_t>> app_icon;
  PackageIdentity package_identity;
  // Behind a pointer: the table owns a lock, and the context is moved whole.
  std::unique_ptr<PermissionTable> permission_table;
  // Constant scripts injected after the bridge scripts into every page.
  std::span<const std::string_view> page_scripts;
};

}  // namespace zarvo
