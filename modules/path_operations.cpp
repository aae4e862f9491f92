#include "modules/path_operations.hpp"

namespace zarvo::paths {

namespace {

bool ends_with_separator(std::string_view text) { return text.ends_with('/') || text.ends_with('\\'); }

// Appends one piece after a "/" unless the text is empty or ends with one.
void append_piece(std::string& out, std::string_view piece) {
  if (!out.empty() && !out.ends_with('/')) out += '/';
  out += piece;
}

// The text of the last normal component of an already normalised result
// removed: "/a/b" gives "/a", "/a" gives "/", "a" gives "".  Nothing
// happens to "" or "/".
void pop_last(std::string& result) {
  if (result.empty() || result == "/") return;
  auto slash = result.rfind('/');
  if (slash == std::string::npos)
    result.clear();
  else
    result.erase(slash == 0 ? 1 : slash);
}

std::string_view text_of(const Component& c) {
  switch (c.kind) {
    case Component::Kind::root:
      return "/";
    case Component::Kind::current:
      return ".";
    case Component::Kind::parent:
      return "..";
    case Component::Kind::normal:
      break;
  }
  return c.text;
}

// Components joined back into a path text.
std::string assemble(const std::vector<Component>& parts) {
  std::string out;
  for (const auto& c : parts) {
    if (c.kind == Component::Kind::root)
      out = "/";
    else
      append_piece(out, text_of(c));
  }
  return out;
}

// The last component when it names a file: not the root, "." or "..".
std::optional<std::string_view> file_name(std::string_view path) {
  auto parts = components(path);
  if (parts.empty() || parts.back().kind != Component::Kind::normal) return std::nullopt;
  return parts.back().text;
}

}  // namespace

std::vector<Component> components(std::string_view path) {
  std::vector<Component> out;
  std::size_t at = 0;
  if (path.starts_with('/')) out.push_back({Component::Kind::root, {}});
  bool first = true;
  while (at <= path.size()) {
    auto end = path.find('/', at);
    if (end == std::string_view::npos) end = path.size();
    auto piece = path.substr(at, end - at);
    if (piece == ".") {
      // Kept only at the very start of a relative path.
      if (first && at == 0) out.push_back({Component::Kind::current, {}});
    } else if (piece == "..") {
      out.push_back({Component::Kind::parent, {}});
    } else if (!piece.empty()) {
      out.push_back({Component::Kind::normal, piece});
    }
    first = false;
    at = end + 1;
  }
  return out;
}

bool is_absolute(std::string_view path) { return path.starts_with('/'); }

std::string normalize_lexically(std::string_view path) {
  std::string result;
  for (const auto& c : components(path)) {
    switch (c.kind) {
      case Component::Kind::root:
        result = "/";
        break;
      case Component::Kind::current:
        break;
      case Component::Kind::parent:
        pop_last(result);
        break;
      case Component::Kind::normal:
        if (!result.empty() && !ends_with_separator(result)) result += '/';
        result += c.text;
        break;
    }
  }
  return result;
}

std::string join(const std::vector<std::string>& texts) {
  std::string joined;
  for (const auto& text : texts) {
    joined += text;
    if (!text.empty() && !ends_with_separator(text)) joined += '/';
  }
  auto result = normalize_lexically(joined);
  return result.empty() ? "." : result;
}

std::string normalize(std::string_view path) {
  auto result = normalize_lexically(path);
  if (result.empty()) {
    if (path == ".." || path == ".") return std::string(path);
    // "./" or "a/../" is not the root: a trailing "/" goes only on a
    // non-empty result.
    return result;
  }
  if (ends_with_separator(path)) result += '/';
  return result;
}

std::string resolve(std::string_view base, const std::vector<std::string>& texts) {
  std::vector<Component> joined = components(base);
  for (const auto& text : texts) {
    auto parts = components(text);
    if (is_absolute(text)) joined.clear();
    joined.insert(joined.end(), parts.begin(), parts.end());
  }
  std::vector<Component> out;
  for (const auto& c : joined) {
    switch (c.kind) {
      case Component::Kind::current:
        break;
      case Component::Kind::parent:
        if (!out.empty() && out.back().kind == Component::Kind::normal) out.pop_back();
        break;
      case Component::Kind::root:
      case Component::Kind::normal:
        out.push_back(c);
        break;
    }
  }
  return assemble(out);
}

std::expected<std::string, std::string> dirname(std::string_view path) {
  auto parts = components(path);
  if (parts.empty() || parts.back().kind == Component::Kind::root)
    return std::unexpected(std::string("path does not have a parent"));
  parts.pop_back();
  return assemble(parts);
}

std::expected<std::string, std::string> extname(std::string_view path) {
  auto name = file_name(path);
  auto dot = name ? name->rfind('.') : std::string_view::npos;
  if (dot == std::string_view::npos || dot == 0) return std::unexpected(std::string("path does not have an extension"));
  return std::string(name->substr(dot + 1));
}

std::expected<std::string, std::string> basename(std::string_view path, const std::optional<std::string>& ext) {
  auto name = file_name(path);
  if (!name) return std::unexpected(std::string("path does not have a basename"));
  if (ext && name->ends_with(*ext)) return std::string(name->substr(0, name->size() - ext->size()));
  return std::string(*name);
}

std::string push(std::string base, std::string_view path) {
  if (is_absolute(path)) return std::string(path);
  for (const auto& c : components(path)) append_piece(base, text_of(c));
  return base;
}

std::string resource_relative(std::string_view path) {
  std::string out;
  for (const auto& c : components(path)) {
    switch (c.kind) {
      case Component::Kind::root:
        append_piece(out, "_root_");
        break;
      case Component::Kind::parent:
        append_piece(out, "_up_");
        break;
      case Component::Kind::current:
        break;
      case Component::Kind::normal:
        append_piece(out, c.text);
        break;
    }
  }
  return out;
}

}  // namespace zarvo::paths
