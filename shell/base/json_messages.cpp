/*
 * Builds type and range error texts from one shared description of the offending value, so both
 * kinds of message name it alike. Scalars are shown with their content, containers by kind only,
 * which keeps messages short for large arrays and objects.
 */
#include "shell/base/json_messages.hpp"

#include "shell/base/json_text.hpp"

namespace zarvo {

std::string describe_json_value(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null:
      return "null";
    case nlohmann::json::value_t::boolean:
      return "boolean `" + dump_lenient(value) + "`";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
      return "integer `" + dump_lenient(value) + "`";
    case nlohmann::json::value_t::number_float:
      return "floating point `" + dump_lenient(value) + "`";
    case nlohmann::json::value_t::string:
      // No backticks here, since the dumped string brings its own double quotes.
      return "string " + dump_lenient(value);
    case nlohmann::json::value_t::array:
      return "sequence";
    case nlohmann::json::value_t::object:
      return "map";
    // Reached by the library's remaining kinds, binary and discarded.
    default:
      return "value";
  }
}

std::string invalid_type_message(const nlohmann::json& value, std::string_view expected) {
  return "invalid type: " + describe_json_value(value) + ", expected " + std::string(expected);
}

std::string invalid_value_message(const nlohmann::json& value, std::string_view expected) {
  return "invalid value: " + describe_json_value(value) + ", expected " + std::string(expected);
}

}  // namespace zarvo
