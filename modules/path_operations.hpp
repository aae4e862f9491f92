// The path module's operations on path texts.  They work on components, not
// on std::filesystem's rules: a path splits at "/", empty pieces and every
// "." but a leading one are dropped, and a leading "/" is the root.  No
// file system access.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zarvo::paths {

struct Component {
  enum class Kind { root, current, parent, normal };
  Kind kind;
  std::string_view text;  // normal components only
  bool operator==(const Component&) const = default;
};

std::vector<Component> components(std::string_view path);

bool is_absolute(std::string_view path);

// The lexical normalisation of "join" and "normalize": the root starts the
// result, "." is skipped, ".." removes the result's last component (nothing
// at the start or the root), others are appended after one "/" unless the
// result is empty or ends with "/" or "\".
std::string normalize_lexically(std::string_view path);

// Each text followed by "/" when it is not empty and does not end with "/"
// or "\", then normalised; "." for an empty result.  A later text that
// begins with "/" does not restart at the root.
std::string join(const std::vector<std::string>& texts);

// "." and ".." stay themselves; a trailing "/" or "\" of the input stays on
// a non-empty result as one "/".
std::string normalize(std::string_view path);

// `base`, then each text by the path-joining rule (an absolute text replaces
// what came before), then normalised by components.
std::string resolve(std::string_view base, const std::vector<std::string>& texts);

// Errors: "path does not have a parent", "path does not have an extension",
// "path does not have a basename".
std::expected<std::string, std::string> dirname(std::string_view path);
std::expected<std::string, std::string> extname(std::string_view path);
std::expected<std::string, std::string> basename(std::string_view path, const std::optional<std::string>& ext);

// `base` with `path` appended by the path-joining rule: an absolute `path`
// replaces it, a relative one is added component by component; ".." stays.
std::string push(std::string base, std::string_view path);

// A path to append below the resource directory: the root becomes
// "_root_", each ".." "_up_", "." is dropped.
std::string resource_relative(std::string_view path);

}  // namespace zarvo::paths
