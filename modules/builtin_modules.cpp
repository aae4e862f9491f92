#include "modules/builtin_modules.hpp"

#include "modules/event_module.hpp"
#include "modules/webview_module.hpp"
#include "modules/window_module.hpp"
#include "shell/core/named_module.hpp"

namespace zarvo {

std::vector<std::shared_ptr<Module>> make_builtin_modules() {
  // Registration order is the order of set-up, run events, navigation checks
  // and page-initialisation scripts.
  return {
      make_named_module("path"),
      make_event_module(),
      make_window_module(),
      make_webview_module(),
      make_named_module("app"),
      make_named_module("resources"),
      make_named_module("image"),
      make_named_module("menu"),
  };
}

}  // namespace zarvo
