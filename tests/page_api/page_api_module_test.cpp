// Every call of the page-API table handed to the real module that serves it,
// as the bridge hands an admitted call on: the scripts and the modules must
// agree on command names and argument keys.  Without a window a command may
// fail at run time; what must never come back is an argument error, or "not
// handled" for a command the module is there to answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>

#include "call_expectations.hpp"
#include "context/permission_grants.hpp"
#include "modules/builtin_modules.hpp"
#include "plugins/plugin_factories.hpp"
#include "tests/support/module_rig.hpp"
#include "updater/updater_plugin.hpp"

namespace zarvo {
namespace {

using nlohmann::json;
using test_rig::Answer;

// A module or command of the table that is checked otherwise, and why.
struct Exception {
  std::string_view name;
  std::string_view reason;
};

// Modules of the table whose calls are not handed to a module here.
constexpr Exception unchecked_modules[] = {
    {"tray", "no module of that name is registered: the bridge answers \"plugin tray not found\""},
};

// Granted keys that the module leaves to the bridge, which answers "Command
// … not found".  Keys that are not granted are refused by the permission
// decision before any module code runs: a module may leave them unhandled,
// but one that handles them must read what the page sends.
constexpr std::string_view no_handler = "granted, but the module has no handler: the page sees \"Command … not found\"";
constexpr Exception granted_without_handler[] = {
    {"plugin:app|register_listener", "the page then retries \"registerListener\", which is not granted, and gives up"},
    {"plugin:app|remove_listener", no_handler},
    {"plugin:window|activity_name", no_handler},
    {"plugin:window|scene_identifier", no_handler},
    {"plugin:notification|cancel", no_handler},
    {"plugin:notification|create_channel", no_handler},
    {"plugin:notification|delete_channel", no_handler},
    {"plugin:notification|get_active", no_handler},
    {"plugin:notification|get_pending", no_handler},
    {"plugin:notification|register_action_types", no_handler},
    {"plugin:notification|register_listener", no_handler},
    {"plugin:notification|remove_active", no_handler},
};

const Exception* find_exception(std::span<const Exception> list, std::string_view name) {
  auto found = std::ranges::find(list, name, &Exception::name);
  return found == list.end() ? nullptr : &*found;
}

// The page draws channel and callback ids at run time; any of the right form
// serves here.
json with_placeholders_filled(const json& value) {
  if (value == "<channel>") return "__CHANNEL__:1";
  if (value == "<callback>") return 7;
  if (!value.is_structured()) return value;
  json out = value;
  for (auto& item : out) item = with_placeholders_filled(item);
  return out;
}

bool is_argument_error(const Answer& answer) {
  if (answer.kind != BridgeReply::Kind::error) return false;
  const auto text = json::parse(answer.json);
  return text.is_string() && (text.get<std::string>().starts_with("invalid args `") ||
                              text.get<std::string>().find("missing required key") != std::string::npos);
}

// The program's registry entries as it registers them, but not set up: the
// clipboard stays closed, and nothing reaches the desktop.
std::map<std::string, std::shared_ptr<Module>, std::less<>> program_modules() {
  std::vector<std::shared_ptr<Module>> entries = make_builtin_modules();
  for (auto plugin : {make_clipboard_manager_plugin(), make_opener_plugin(true), make_notification_plugin(),
                      make_process_plugin(), make_updater_plugin()})
    entries.push_back(std::move(plugin));
  std::map<std::string, std::shared_ptr<Module>, std::less<>> by_name;
  for (auto& entry : entries) by_name.emplace(std::string(entry->name()), entry);
  return by_name;
}

std::set<std::string, std::less<>> granted_keys() {
  auto table = ferrowind::build_permission_table("https://ferrowind.example");
  if (!table) throw std::runtime_error(table.error());
  std::set<std::string, std::less<>> keys;
  for (const auto& [key, grants] : (*table)->allowed_commands()) keys.insert(key);
  return keys;
}

TEST(PageApiAgainstModules, EveryCallIsReadByTheModuleThatServesIt) {
  const auto granted = granted_keys();
  std::set<std::string_view> exceptions_met;
  for (const auto& c : zarvo::testing::load_api_call_cases(PAGE_API_CALLS_JSON)) {
    // A fresh program for each page call: ids and listeners of one case do
    // not reach the next.
    test_rig::ModuleRig rig;
    auto main = rig.add_view("main", "main");
    const auto modules = program_modules();
    for (const auto& sent : c.calls) {
      const std::string key = sent.at(0).get<std::string>();
      SCOPED_TRACE(c.call + " sends " + key + " " + sent.at(1).dump());
      const auto bar = key.find('|');
      ASSERT_TRUE(key.starts_with("plugin:") && bar != std::string::npos);
      const std::string plugin = key.substr(7, bar - 7), command = key.substr(bar + 1);
      if (const Exception* skipped = find_exception(unchecked_modules, plugin)) {
        exceptions_met.insert(skipped->name);
        continue;
      }
      const auto module = modules.find(plugin);
      ASSERT_NE(module, modules.end()) << "no module \"" << plugin << "\" is registered";

      const auto answer = rig.call(*module->second, main, command, with_placeholders_filled(sent.at(1)));
      if (const Exception* left = find_exception(granted_without_handler, key)) {
        exceptions_met.insert(left->name);
        EXPECT_EQ(answer, std::nullopt) << left->reason;
        continue;
      }
      if (granted.contains(key)) {
        EXPECT_TRUE(answer.has_value()) << "granted, but the module does not handle it";
      }
      if (!answer) continue;
      EXPECT_NE(*answer, Answer::none()) << "no answer in time";
      EXPECT_FALSE(is_argument_error(*answer)) << answer->json;
    }
  }
  // Every exception is still needed by some call of the table.
  for (const auto& list :
       {std::span<const Exception>(unchecked_modules), std::span<const Exception>(granted_without_handler)})
    for (const Exception& e : list) EXPECT_TRUE(exceptions_met.contains(e.name)) << e.name << " is no longer sent";
}

}  // namespace
}  // namespace zarvo
