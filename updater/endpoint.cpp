#include "updater/endpoint.hpp"

#include <array>
#include <utility>

#include "shell/base/percent_encoding.hpp"

namespace zarvo {
namespace {

// The search resumes behind the inserted value, so a value that contains the pattern is not
// expanded again and cannot loop. The pattern must not be empty.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

}  // namespace

std::string encode_version_for_url(std::string_view version) {
  return percent_encoded(version, [](unsigned char c) { return c <= 0x1F || c == '+' || c >= 0x7F; });
}

UpdateResult<AbsoluteUrl> expand_endpoint(const AbsoluteUrl& endpoint, const EndpointValues& values) {
  const std::string version = encode_version_for_url(values.current_version.to_string());
  const std::string_view kind = values.package_kind ? package_kind_text(*values.package_kind) : "unknown";
  // The array holds views only, so version has to be a named local that lives until the last
  // replacement.
  const std::array<std::pair<std::string_view, std::string_view>, 4> names{{
      {"current_version", version},
      {"target", values.os_name},
      {"arch", values.arch},
      {"bundle_type", kind},
  }};
  std::string text = endpoint.text;
  // The percent-encoded forms first, as the URL writer leaves braces in a path.
  for (const auto& [name, value] : names) replace_all(text, "%7B%7B" + std::string(name) + "%7D%7D", value);
  for (const auto& [name, value] : names) replace_all(text, "{{" + std::string(name) + "}}", value);
  return parse_absolute_url(text);
}

}  // namespace zarvo
