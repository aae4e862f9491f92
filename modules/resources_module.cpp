#include "modules/resources_module.hpp"

#include "shell/core/app_manager.hpp"
#include "shell/core/call_args.hpp"
#include "shell/core/command_module.hpp"
#include "shell/core/page_resource_table.hpp"

namespace zarvo {

namespace {

// The calling view's table, then its window's, then the application's; one
// lock at a time.  Only the table's reference goes: an object still used
// elsewhere (an icon in a menu) stays alive there.
CommandResult close(const CommandCall& c) {
  auto rid = arg<ResourceId>(c.call, "rid");
  if (!rid) return std::unexpected(rid.error());
  const WebviewRef& view = c.call.view;
  PageResourcePtr closed;
  if (view) closed = view->resources().take(*rid);
  if (!closed && view) {
    if (auto window = c.app.manager().windows().find(view->window_label())) closed = window->resources().take(*rid);
  }
  if (!closed) closed = c.app.manager().resources().take(*rid);
  if (!closed) return std::unexpected(invalid_resource_id_text(*rid));
  return nullptr;
}

class ResourcesModule final : public CommandModule {
 public:
  ResourcesModule() : CommandModule("resources", {{"close", RunsOn::main_thread, close}}) {}
};

}  // namespace

std::shared_ptr<Module> make_resources_module() { return std::make_shared<ResourcesModule>(); }

}  // namespace zarvo
