#include "context/page_scripts.hpp"

#include <array>

#include "page_scripts_js.hpp"

namespace ferrowind {

std::span<const std::string_view> page_scripts() {
  static const std::array<std::string_view, 6> scripts = {
      framework_api_js, clipboard_manager_api_js, notification_api_js,
      opener_api_js,    process_api_js,           updater_api_js,
  };
  return scripts;
}

}  // namespace ferrowind
