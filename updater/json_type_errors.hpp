// Messages for JSON values of the wrong type in settings and manifests.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "updater/update_error.hpp"

namespace zarvo {

inline std::string_view json_type_word(const nlohmann::json& v) {
  if (v.is_null()) return "null";
  if (v.is_boolean()) return "boolean";
  if (v.is_number()) return "number";
  if (v.is_string()) return "string";
  if (v.is_array()) return "sequence";
  return "map";
}

inline UpdateError invalid_type(const nlohmann::json& v, std::string_view expected) {
  return UpdateError{"invalid type: " + std::string(json_type_word(v)) + ", expected " + std::string(expected)};
}

}  // namespace zarvo
