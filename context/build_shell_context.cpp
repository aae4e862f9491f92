// The builder of the ShellContext: straight-line, every value a constant or a
// compiled-in setting.  Only the parses can fail; a failure writes one report
// and ends the thread (ContextBuildPanic), releasing the parts built so far.
#include "context/shell_context_builder.hpp"

#include <pthread.h>

#include <array>
#include <cstdio>
#include <expected>
#include <memory>
#include <source_location>
#include <string>
#include <utility>

#include <glib.h>

#include "context/app_icon_rgba.hpp"
#include "context/page_scripts.hpp"
#include "context/permission_grants.hpp"
#include "shell/base/glib_ptr.hpp"
#include "shell/core/semver.hpp"

namespace ferrowind {
namespace {

constexpr std::string_view product_name = "Ferrowind";
constexpr std::string_view version_text = "0.1.1";
constexpr std::string_view identifier = "com.ferrowind.desktop";
constexpr std::string_view window_label = "main";
constexpr std::string_view window_title = "Ferrowind";
constexpr std::string_view package_description = "Ferrowind desktop shell";
constexpr std::string_view package_name = "ferrowind-desktop";
constexpr std::string_view update_manifest_path = "/downloads/latest.json";
constexpr std::array<std::string_view, 5> bundle_icons = {
    "icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
    "icons/icon.ico"};

// The name of the thread the builder runs on, as the report shows it.  The
// system keeps only 15 bytes of a name; the context-creation thread is shown
// by its whole name.
std::string current_thread_name() {
  std::array<char, 64> name{};
  if (pthread_getname_np(pthread_self(), name.data(), name.size()) != 0) return "<unnamed>";
  std::string_view shown(name.data());
  if (shown.size() == 15 && context_thread_name.starts_with(shown)) {
    return std::string(context_thread_name);
  }
  return shown.empty() ? "<unnamed>" : std::string(shown);
}

// A parse that fails stops the builder: the report, then the unwind.
template <class T>
T expect_parsed(std::expected<T, std::string> parsed, std::string_view what,
                std::source_location where = std::source_location::current()) {
  if (parsed) return std::move(*parsed);
  std::string report = "thread \"" + current_thread_name() + "\" stopped building the context at " +
                       where.file_name() + ":" + std::to_string(where.line()) +
                       ": unexpected parse error in " + std::string(what) + ": " + parsed.error();
  std::fprintf(stderr, "%s\n", report.c_str());
  std::fflush(stderr);
  throw ContextBuildPanic(std::move(report));
}

// Default parse options: no base URL, no encoding override.  Gives the
// parsed URL in its written form.
std::expected<std::string, std::string> parse_external_url(const std::string& text) {
  GError* raw_error = nullptr;
  zarvo::GUriPtr uri(g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, &raw_error));
  zarvo::GErrorPtr error(raw_error);
  if (!uri) {
    return std::unexpected("\"" + text + "\": " + (error ? error->message : "invalid URL"));
  }
  zarvo::GCharPtr written(g_uri_to_string(uri.get()));
  return std::string(written.get());
}

zarvo::WindowSpec main_window(const ContextSettings& settings) {
  zarvo::WindowSpec window;
  window.label = std::string(window_label);
  window.create = true;
  window.url.kind = zarvo::WindowUrl::Kind::external;
  window.url.text =
      expect_parsed(parse_external_url(std::string(settings.origin) + "/"), "the window URL");
  window.title = std::string(window_title);
  window.width = 1280.0;
  window.height = 860.0;
  window.min_width = 480.0;
  window.min_height = 480.0;
  window.background_color = zarvo::Rgba8{18, 18, 18, 255};
  window.hidden_title = true;
  window.title_bar_style = zarvo::TitleBarStyle::overlay;
  return window;
}

nlohmann::json updater_settings(const ContextSettings& settings) {
  nlohmann::json value = nlohmann::json::object();
  value["endpoints"] = nlohmann::json::array(
      {std::string(settings.origin) + std::string(update_manifest_path)});
  value["pubkey"] = std::string(settings.update_pubkey);
  return value;
}

}  // namespace

zarvo::ShellContext build_shell_context_with(zarvo::AssetTable assets,
                                             const ContextSettings& settings) {
  // 1. identity texts
  std::string product(product_name);
  std::string version(version_text);
  std::string id(identifier);

  // 2. the window; 3. the application part
  std::vector<zarvo::WindowSpec> windows;
  windows.push_back(main_window(settings));
  zarvo::SecuritySpec security;  // every field at its default: see the header

  // 4. build settings: none set
  zarvo::BuildSpec build;

  // 5. packaging
  zarvo::BundleSpec bundle;
  bundle.icons.assign(bundle_icons.begin(), bundle_icons.end());
  bundle.targets = "all";
  bundle.active = true;

  // 6. plug-in settings
  std::map<std::string, nlohmann::json> plugin_settings;
  plugin_settings.emplace("updater", updater_settings(settings));

  // 7. the configuration record
  zarvo::ShellConfig config;
  config.product_name = std::move(product);
  config.version = version;
  config.identifier = std::move(id);
  config.windows = std::move(windows);
  config.security = std::move(security);
  config.macos_private_api = false;
  config.inject_global_api = true;
  config.enable_gtk_app_id = false;
  config.build = std::move(build);
  config.bundle = std::move(bundle);
  config.plugin_settings = std::move(plugin_settings);

  // 8. the asset table, moved into its owned record
  auto owned_assets = std::make_unique<zarvo::AssetTable>(std::move(assets));

  // 9. the package identity
  zarvo::PackageIdentity identity;
  identity.name = std::string(product_name);
  identity.version = expect_parsed(zarvo::SemVer::parse(version), "the package version");
  identity.authors = settings.author;
  identity.description = package_description;
  identity.package_name = package_name;

  // 10. the permission table for the origin
  auto permissions =
      expect_parsed(build_permission_table(settings.origin), "the permission table");

  // 11. the context; the icon pixels are referred to, not copied
  zarvo::ShellContext context;
  context.config = std::move(config);
  context.package_identity = std::move(identity);
  context.app_icon = std::nullopt;
  context.window_icon = zarvo::AppIcon{app_icon_rgba, app_icon_side, app_icon_side};
  context.permission_table = std::move(permissions);
  context.assets = std::move(owned_assets);
  context.page_scripts = page_scripts();
  return context;
}

}  // namespace ferrowind
