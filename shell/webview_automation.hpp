// When a web context allows automation (a WebDriver session driving it).
#pragma once

namespace zarvo {

// Only for the exact value "true" of ZARVO_WEBVIEW_AUTOMATION, and only for
// the first web context of the process.
bool automation_allowed(const char* env_value, bool first_context);

}  // namespace zarvo
