// No exception may cross a GLib/GTK/WebKit callback: handlers run their body
// through guarded(), which reports and swallows.
#pragma once

#include <cstdio>
#include <exception>
#include <type_traits>
#include <utility>

namespace zarvo {

template <class F, class R = std::invoke_result_t<F&>>
R guarded(const char* what, F&& body, R on_failure = R{}) noexcept {
  try {
    return body();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", what, e.what());
  } catch (...) {
    std::fprintf(stderr, "%s: unknown failure\n", what);
  }
  return on_failure;
}

template <class F>
  requires std::is_void_v<std::invoke_result_t<F&>>
void guarded(const char* what, F&& body) noexcept {
  try {
    body();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", what, e.what());
  } catch (...) {
    std::fprintf(stderr, "%s: unknown failure\n", what);
  }
}

}  // namespace zarvo
