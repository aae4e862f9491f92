#include "shell/base/json_text.hpp"

namespace zarvo {

std::string dump_lenient(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string dump_lenient(const nlohmann::ordered_json& value) {
  return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string json_string_literal(std::string_view text) { return dump_lenient(nlohmann::json(std::string(text))); }

namespace {

// The byte (from 1) at which the text first opens more arrays and objects
// than the limit allows, or 0.  Brackets inside strings do not count; text
// that is not JSON is left for the parser to report.
std::size_t first_too_deep(std::string_view text) {
  std::size_t depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (in_string) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > json_nesting_limit) return i + 1;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return 0;
}

}  // namespace

std::string json_reader_message(const std::exception& e) {
  std::string_view text = e.what();
  if (text.starts_with("[json.exception.")) {
    if (auto end = text.find("] "); end != std::string_view::npos) text.remove_prefix(end + 2);
  }
  return std::string(text);
}

std::expected<nlohmann::json, std::string> parse_outside_json(std::string_view text,
                                                              const nlohmann::json::parser_callback_t& callback) {
  if (std::size_t at = first_too_deep(text))
    return std::unexpected("recursion limit exceeded at byte " + std::to_string(at));
  try {
    return nlohmann::json::parse(text, callback);
  } catch (const nlohmann::json::exception& e) {
    return std::unexpected(json_reader_message(e));
  }
}

}  // namespace zarvo
