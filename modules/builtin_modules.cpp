#include "modules/builtin_modules.hpp"

#include "modules/app_module.hpp"
#include "modules/event_module.hpp"
#include "modules/image_module.hpp"
#include "modules/menu_module.hpp"
#include "modules/path_module.hpp"
#include "modules/resources_module.hpp"
#include "modules/webview_module.hpp"
#include "modules/window_module.hpp"
#include "shell/core/named_module.hpp"

namespace zarvo {

std::vector<std::shared_ptr<Module>> make_builtin_modules() {
  // Registration order is the order of set-up, run events, navigation checks
  // and page-initialisation scripts.
  return {
      make_path_module(),
      make_event_module(),
      make_window_module(),
      make_webview_module(),
      make_app_module(),
      make_resources_module(),
      make_image_module(),
      make_menu_module(),
  };
}

}  // namespace zarvo
