#include "modules/app_module.hpp"

#include "shell/core/app_manager.hpp"
#include "shell/core/command_module.hpp"
#include "updater/package_kind.hpp"

namespace zarvo {

namespace {

CommandResult product_name(const CommandCall& c) { return c.app.manager().package_identity().name; }

CommandResult version(const CommandCall& c) { return c.app.manager().package_identity().version.to_string(); }

CommandResult identifier(const CommandCall& c) { return c.app.manager().config().identifier; }

CommandResult zarvo_version(const CommandCall&) { return framework_version; }

// Null where the marker names no kind of the list.
CommandResult bundle_type(const CommandCall&) {
  auto kind = read_package_kind();
  if (!kind) return nullptr;
  return std::string(package_kind_text(*kind));
}

CommandResult supports_multiple_windows(const CommandCall&) { return true; }

// "register_listener" and "remove_listener" have no row: the bridge answers
// them as commands this module does not handle.
class AppModule final : public CommandModule {
 public:
  AppModule()
      : CommandModule("app", {
                                 {"name", RunsOn::main_thread, product_name},
                                 {"version", RunsOn::main_thread, version},
                                 {"identifier", RunsOn::main_thread, identifier},
                                 {"zarvo_version", RunsOn::main_thread, zarvo_version},
                                 {"bundle_type", RunsOn::main_thread, bundle_type},
                                 {"supports_multiple_windows", RunsOn::main_thread, supports_multiple_windows},
                             }) {}
};

}  // namespace

std::shared_ptr<Module> make_app_module() { return std::make_shared<AppModule>(); }

}  // namespace zarvo
