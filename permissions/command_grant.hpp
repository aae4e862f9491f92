// One resolved grant of one command: where the caller may be, which window or
// web-view labels it may have, and an optional command scope.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "permissions/glob_pattern.hpp"
#include "permissions/url_pattern.hpp"

namespace zarvo {

struct ExecutionContext {
  enum class Kind { local, remote };
  Kind kind = Kind::local;
  // Remote only: the compiled pattern, which keeps its text as written;
  // shared by every copy of the grant.
  std::shared_ptr<const UrlPattern> pattern;

  // "" for a local context.
  const std::string& pattern_text() const;

  static ExecutionContext local() { return {}; }
  // Error: the pattern parse's message.
  static std::expected<ExecutionContext, std::string> remote(std::string_view pattern_text);
};

struct CommandGrant {
  ExecutionContext context;
  std::vector<GlobPattern> window_patterns;
  std::vector<GlobPattern> webview_patterns;
  std::optional<std::uint64_t> scope_id;
};

}  // namespace zarvo
