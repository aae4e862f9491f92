// The built-in context: every value the shell is built with, how the origin
// setting shapes the window URL and the update endpoint, and the failure
// path of a setting that does not parse.
#include <pthread.h>

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "context/app_icon_rgba.hpp"
#include "context/build_shell_context.hpp"
#include "context/shell_context_builder.hpp"

namespace {

using ferrowind::build_shell_context;
using ferrowind::build_shell_context_with;
using ferrowind::compiled_settings;
using ferrowind::ContextSettings;

// Fills the key slot of the settings below; no test that uses settings_for reads it back.
constexpr std::string_view test_key =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgRUZCMEY1MTI3QzYzRTRFRApSV1R0NUdOOEV2V3c3MHl5"
    "UlNxeDVLS1VNb1FsSE94ZmIrWEVFZWJENXFhSksvUXZONlJkSUJuUAo=";

// Only the origin varies between callers. The fixed author differs from a compiled setting, so a
// test can tell that the value passed in was the one used.
ContextSettings settings_for(std::string_view origin) {
  return {origin, test_key, "Test Author"};
}

// The version text here and the parsed one in PackageIdentity describe the same release, so a
// version change has to touch both tests.
TEST(ShellContextTest, IdentityAndApplicationSettings) {
  auto context = build_shell_context({});
  const auto& config = context.config;
  EXPECT_EQ(config.product_name, "Ferrowind");
  EXPECT_EQ(config.version, "0.1.1");
  EXPECT_EQ(config.identifier, "com.ferrowind.desktop");
  EXPECT_TRUE(config.inject_global_api);
  EXPECT_FALSE(config.enable_gtk_app_id);
  EXPECT_FALSE(config.macos_private_api);
  EXPECT_FALSE(config.build.dev_url);
  EXPECT_FALSE(config.build.frontend_dist);
  EXPECT_FALSE(config.build.remove_unused_commands);
}

TEST(ShellContextTest, OneMainWindowOnTheOrigin) {
  auto context = build_shell_context({});
  // Has to be an ASSERT: front() on an empty vector is undefined, so the test must stop here when
  // there is no window.
  ASSERT_EQ(context.config.windows.size(), 1u);
  const auto& w = context.config.windows.front();
  EXPECT_EQ(w.label, "main");
  EXPECT_TRUE(w.create);
  EXPECT_EQ(w.url.kind, zarvo::WindowUrl::Kind::external);
  // The expected text is built from the compiled origin, so the test holds for whichever origin
  // the build was configured with. The slash is added by the builder, not by the setting.
  EXPECT_EQ(w.url.text, std::string(compiled_settings().origin) + "/");
  EXPECT_EQ(w.title, "Ferrowind");
  EXPECT_EQ(w.width, 1280.0);
  EXPECT_EQ(w.height, 860.0);
  EXPECT_EQ(w.min_width, 480.0);
  EXPECT_EQ(w.min_height, 480.0);
  EXPECT_FALSE(w.max_width);
  EXPECT_FALSE(w.max_height);
  EXPECT_FALSE(w.x);
  EXPECT_FALSE(w.y);
  EXPECT_FALSE(w.center);
  // Stops the test before the dereference on the next line when no colour is set.
  ASSERT_TRUE(w.background_color);
  // 18 is 0x12, the same dark grey that app_icon_test.cpp expects for the icon's opaque tile. The
  // extra parentheses keep the commas in the braces from splitting the macro's arguments.
  EXPECT_EQ(*w.background_color, (zarvo::Rgba8{18, 18, 18, 255}));
  EXPECT_TRUE(w.hidden_title);
  EXPECT_EQ(w.title_bar_style, zarvo::TitleBarStyle::overlay);
}

// Every field the shell does not set keeps the value a window gets when its
// settings leave the field out.
TEST(ShellContextTest, OtherWindowFieldsAtTheirDefaults) {
  auto context = build_shell_context({});
  const auto& w = context.config.windows.front();
  // A default-constructed spec is the reference for fields that are compared rather than spelled
  // out.
  zarvo::WindowSpec d;
  EXPECT_EQ(w.user_agent, d.user_agent);
  EXPECT_EQ(w.drag_drop_enabled, d.drag_drop_enabled);
  // The comparison above would still pass if the default itself changed, so the expected value is
  // pinned here too.
  EXPECT_TRUE(w.drag_drop_enabled);
  // These flags are checked against literal values, not against `d`, so a changed default in
  // WindowSpec fails the test even though the shell never mentions the field.
  for (bool flag : {w.resizable, w.maximizable, w.minimizable, w.closable, w.focus, w.focusable,
                    w.visible, w.decorations, w.shadow, w.allow_link_preview,
                    w.general_autofill_enabled}) {
    EXPECT_TRUE(flag);
  }
  for (bool flag : {w.fullscreen, w.transparent, w.maximized, w.always_on_bottom,
                    w.always_on_top, w.visible_on_all_workspaces, w.content_protected,
                    w.skip_taskbar, w.accept_first_mouse, w.incognito, w.zoom_hotkeys_enabled,
                    w.browser_extensions_enabled, w.use_https_scheme, w.javascript_disabled}) {
    EXPECT_FALSE(flag);
  }
  EXPECT_FALSE(w.window_classname);
  EXPECT_FALSE(w.theme);
  EXPECT_FALSE(w.parent);
  EXPECT_FALSE(w.proxy_url);
  EXPECT_FALSE(w.devtools);
  EXPECT_FALSE(w.data_directory);
}

TEST(ShellContextTest, SecurityAndBundle) {
  auto context = build_shell_context({});
  const auto& s = context.config.security;
  EXPECT_FALSE(s.csp);
  EXPECT_FALSE(s.dev_csp);
  EXPECT_FALSE(s.freeze_prototype);
  EXPECT_FALSE(s.disable_asset_csp_modification);
  EXPECT_FALSE(s.asset_protocol_enabled);
  EXPECT_TRUE(s.asset_protocol_scope.empty());
  EXPECT_EQ(s.pattern, zarvo::SecuritySpec::Pattern::brownfield);
  EXPECT_FALSE(s.extra_headers);

  const auto& b = context.config.bundle;
  EXPECT_TRUE(b.active);
  EXPECT_EQ(b.targets, "all");
  // Vector equality makes the order part of the check. app_icon_test.cpp opens these same five
  // paths relative to the source directory, so renaming an icon affects both tests.
  EXPECT_EQ(b.icons, (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png",
                                                "icons/128x128@2x.png", "icons/icon.icns",
                                                "icons/icon.ico"}));
  EXPECT_FALSE(b.publisher);
  EXPECT_FALSE(b.legal_notice);
}

TEST(ShellContextTest, OnlyTheUpdaterHasSettings) {
  auto context = build_shell_context({});
  const auto& settings = context.config.plugin_settings;
  ASSERT_EQ(settings.size(), 1u);
  // The size check already rules these out; the loop is there to name the plug-in in the failure
  // message.
  for (const char* name : {"clipboard-manager", "notification", "opener", "process"}) {
    EXPECT_FALSE(settings.contains(name)) << name;
  }
  const auto& updater = settings.at("updater");
  ASSERT_TRUE(updater.is_object());
  // Together with the two contains checks, a size of two means there is no key besides these.
  EXPECT_EQ(updater.size(), 2u);
  // Must come before the indexing below: operator[] on a const JSON object has undefined behaviour
  // when the key is absent.
  ASSERT_TRUE(updater.contains("endpoints"));
  ASSERT_TRUE(updater.contains("pubkey"));
  const auto& endpoints = updater["endpoints"];
  ASSERT_TRUE(endpoints.is_array());
  ASSERT_EQ(endpoints.size(), 1u);
  EXPECT_EQ(endpoints[0], std::string(compiled_settings().origin) + "/downloads/latest.json");
  ASSERT_TRUE(updater["pubkey"].is_string());
  EXPECT_EQ(updater["pubkey"].get<std::string>(), compiled_settings().update_pubkey);
  // The comparison above takes both sides from the same setting and would pass for an empty or
  // cut-off key. The fixed length catches that.
  EXPECT_EQ(updater["pubkey"].get<std::string>().size(), 152u);
}

// The window URL and the endpoint follow the one origin setting.
TEST(ShellContextTest, OriginSettingShapesUrlAndEndpoint) {
  // Two of the origins carry an explicit port, which must survive in both results: with port 8443,
  // the window URL ends in ":8443/" and the endpoint in ":8443/downloads/latest.json".
  for (std::string_view origin :
       {"https://ferrowind.example", "https://127.0.0.1:8443", "https://app.example.org:444"}) {
    auto context = build_shell_context_with({}, settings_for(origin));
    EXPECT_EQ(context.config.windows.front().url.text, std::string(origin) + "/") << origin;
    EXPECT_EQ(context.config.plugin_settings.at("updater")["endpoints"],
              nlohmann::json::array({std::string(origin) + "/downloads/latest.json"}))
        << origin;
  }
}

TEST(ShellContextTest, AssetsEmptyAndMovedIn) {
  auto context = build_shell_context({});
  // The table is reached through a pointer, so the test stops here if it is null.
  ASSERT_TRUE(context.assets);
  EXPECT_TRUE(context.assets->assets.empty());
  EXPECT_TRUE(context.assets->global_hashes.empty());
  EXPECT_TRUE(context.assets->page_hashes.empty());
  // A lookup that finds nothing gives a null pointer, for a named path and for an empty one alike.
  EXPECT_EQ(context.assets->find("index.html"), nullptr);
  EXPECT_EQ(context.assets->find(""), nullptr);

  // What run hands in is what the context holds.
  zarvo::AssetTable handed;
  // A marker entry shows that the table passed in reaches the context; an empty table would look
  // the same as a fresh one.
  handed.global_hashes.push_back("sha256-x");
  auto with_table = build_shell_context_with(std::move(handed), compiled_settings());
  EXPECT_EQ(with_table.assets->global_hashes, std::vector<std::string>{"sha256-x"});
}

TEST(ShellContextTest, IconsAndTables) {
  auto context = build_shell_context({});
  ASSERT_TRUE(context.window_icon);
  EXPECT_EQ(context.window_icon->width, 32u);
  EXPECT_EQ(context.window_icon->height, 32u);
  // 32 x 32 pixels at four bytes each make 4096.
  EXPECT_EQ(context.window_icon->rgba.size(), 4096u);
  // Borrowed from the constant pixels, not copied.
  EXPECT_EQ(context.window_icon->rgba.data(), ferrowind::app_icon_rgba.data());
  EXPECT_FALSE(context.app_icon);
  EXPECT_TRUE(context.permission_table);
}

TEST(ShellContextTest, PackageIdentity) {
  auto context = build_shell_context({});
  const auto& p = context.package_identity;
  EXPECT_EQ(p.name, "Ferrowind");
  EXPECT_EQ(p.version.major, 0u);
  EXPECT_EQ(p.version.minor, 1u);
  EXPECT_EQ(p.version.patch, 1u);
  // With no pre-release or build part, to_string below yields just the three numbers.
  EXPECT_TRUE(p.version.pre.empty());
  EXPECT_TRUE(p.version.build.empty());
  EXPECT_EQ(p.version.to_string(), "0.1.1");
  auto expected = zarvo::SemVer::parse("0.1.1");
  ASSERT_TRUE(expected);
  EXPECT_EQ(p.version, *expected);
  EXPECT_LT(p.version, *zarvo::SemVer::parse("0.1.2"));
  // A pre-release sorts before its release in semantic versioning, so 0.1.1-rc.1 is lower than
  // 0.1.1 although the three numbers are equal.
  EXPECT_GT(p.version, *zarvo::SemVer::parse("0.1.1-rc.1"));
  EXPECT_EQ(p.authors, compiled_settings().author);
  EXPECT_EQ(p.description, "Ferrowind desktop shell");
  EXPECT_EQ(p.package_name, "ferrowind-desktop");
}

TEST(ShellContextTest, AuthorSettingIsCarried) {
  auto context = build_shell_context_with({}, settings_for("https://x.example"));
  EXPECT_EQ(context.package_identity.authors, "Test Author");
}

// Origins that do not parse as URLs stop the builder with a report naming
// the thread and the builder's source location.
TEST(ShellContextTest, UnparsableOriginStopsTheBuilder) {
  // None of these begins with a valid scheme. The last has a host and port, but a scheme must
  // start with a letter.
  for (std::string_view origin : {"not a url", "", "://missing-scheme", "127.0.0.1:8443"}) {
    // Declared inside the loop so that a report or flag from one origin cannot satisfy the checks
    // for the next.
    std::string report;
    bool panicked = false;
    // The build runs on its own thread so that the name set here does not rename the thread
    // running the tests.
    std::thread worker([&] {
      // Linux limits a thread name to 15 characters plus the terminator, which this name fills
      // exactly. The longer name expected in the report therefore cannot be read back from the
      // system in full.
      pthread_setname_np(pthread_self(), "generated zarvo");
      testing::internal::CaptureStderr();
      try {
        (void)build_shell_context_with({}, settings_for(origin));
      } catch (const ferrowind::ContextBuildPanic&) {
        // Only this exception type is caught; another one leaving the thread function would end
        // the whole test program through std::terminate.
        panicked = true;
      }
      // Runs after the catch, so the capture is closed on both outcomes. GoogleTest allows one
      // stderr capture at a time, and the next origin starts a new one.
      report = testing::internal::GetCapturedStderr();
    });
    // The join makes the worker's writes to `report` and `panicked` visible here, so both may be
    // read without a lock.
    worker.join();
    EXPECT_TRUE(panicked) << origin;
    EXPECT_NE(report.find("unexpected parse error in the window URL"), std::string::npos) << report;
    // The report quotes the URL as built, with the slash already added: an empty origin shows up
    // as "/" in quotes.
    EXPECT_NE(report.find("\"" + std::string(origin) + "/\""), std::string::npos) << report;
    EXPECT_NE(report.find("thread \"generated zarvo context creation\""), std::string::npos)
        << report;
    EXPECT_NE(report.find("context/build_shell_context.cpp:"), std::string::npos) << report;
    // The source location is given relative to the source tree, so the build machine's directory
    // must not appear.
    EXPECT_EQ(report.find(FERROWIND_SOURCE_DIR), std::string::npos) << report;
  }
}

}  // namespace
