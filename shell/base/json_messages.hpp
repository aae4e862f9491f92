// The JSON reader's wording for a value of the wrong type or range, as pages
// receive it in argument errors: "invalid type: integer `5`, expected a
// string".
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace zarvo {

// "null", "boolean `true`", "integer `5`", "floating point `1.5`",
// "string \"a\"", "sequence", "map".
std::string describe_json_value(const nlohmann::json& value);

std::string invalid_type_message(const nlohmann::json& value, std::string_view expected);
std::string invalid_value_message(const nlohmann::json& value, std::string_view expected);

}  // namespace zarvo
