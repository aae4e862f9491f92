#include "permissions/command_grant.hpp"

namespace zarvo {

std::expected<ExecutionContext, std::string> ExecutionContext::remote(std::string_view pattern_text) {
  auto pattern = UrlPattern::parse(pattern_text);
  if (!pattern) return std::unexpected(pattern.error());
  return ExecutionContext{Kind::remote, std::string(pattern_text),
                          std::make_shared<const UrlPattern>(std::move(*pattern))};
}

}  // namespace zarvo
