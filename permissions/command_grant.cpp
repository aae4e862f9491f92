/*
 * Makes remote contexts from parsed URL patterns and gives back a context's pattern text.
 */
#include "permissions/command_grant.hpp"

namespace zarvo {

std::expected<ExecutionContext, std::string> ExecutionContext::remote(std::string_view pattern_text) {
  auto pattern = UrlPattern::parse(pattern_text);
  if (!pattern) return std::unexpected(pattern.error());
  return ExecutionContext{Kind::remote, std::make_shared<const UrlPattern>(std::move(*pattern))};
}

const std::string& ExecutionContext::pattern_text() const {
  // The function returns a reference, so the empty text needs static storage.
  static const std::string none;
  return pattern ? pattern->text() : none;
}

}  // namespace zarvo
