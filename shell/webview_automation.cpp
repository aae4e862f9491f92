#include "shell/webview_automation.hpp"

#include <cstring>

namespace zarvo {

bool automation_allowed(const char* env_value, bool first_context) {
  return first_context && env_value != nullptr && std::strcmp(env_value, "true") == 0;
}

}  // namespace zarvo
