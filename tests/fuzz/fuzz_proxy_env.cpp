// The proxy variables.  Input: lines "NAME=value", the first line's text
// before any "=" being the request's scheme.
#include <map>
#include <optional>
#include <string>

#include "fuzz_input.hpp"
#include "updater/proxy_choice.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view rest = fuzz::as_text(data, size);
  const std::string scheme(fuzz::take_line(rest));
  std::map<std::string, std::string, std::less<>> env;
  while (!rest.empty()) {
    const std::string_view line = fuzz::take_line(rest);
    const auto eq = line.find('=');
    if (eq != std::string_view::npos) env[std::string(line.substr(0, eq))] = std::string(line.substr(eq + 1));
  }
  const zarvo::EnvLookup lookup = [&env](const char* name) -> std::optional<std::string> {
    auto it = env.find(std::string_view(name));
    if (it == env.end()) return std::nullopt;
    return it->second;
  };
  (void)zarvo::choose_proxy(scheme, lookup);
  return 0;
}
