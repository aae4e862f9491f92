// The table of page-API calls (page_api_calls.json) and how a recorded call
// is compared with its expectation.  In an expectation "<channel>" stands for
// any page-side channel argument and "<callback>" for any callback id, both
// of which the page draws at run time.
#pragma once

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace zarvo::testing {

struct ApiCallCase {
  std::string call;          // a script expression, awaited in the page
  nlohmann::json calls;      // [[key, args], ...] in the order sent
  nlohmann::json answers;    // key to the value the stand-in answers
  nlohmann::json failing;    // keys the stand-in refuses
};

inline std::vector<ApiCallCase> load_api_call_cases(const char* path) {
  std::ifstream in(path);
  nlohmann::json table = nlohmann::json::parse(in);
  std::vector<ApiCallCase> cases;
  for (const auto& entry : table) {
    cases.push_back({entry.at("call").get<std::string>(), entry.at("calls"),
                     entry.value("answers", nlohmann::json::object()), entry.value("fail", nlohmann::json::array())});
  }
  return cases;
}

inline bool matches_expected(const nlohmann::json& expected, const nlohmann::json& actual) {
  if (expected == "<channel>") {
    static const std::regex channel("__CHANNEL__:[0-9]+");
    return actual.is_string() && std::regex_match(actual.get<std::string>(), channel);
  }
  if (expected == "<callback>") return actual.is_number_unsigned() || (actual.is_number_integer() && actual >= 0);
  if (expected.is_object()) {
    if (!actual.is_object() || actual.size() != expected.size()) return false;
    for (const auto& [key, value] : expected.items()) {
      if (!actual.contains(key) || !matches_expected(value, actual.at(key))) return false;
    }
    return true;
  }
  if (expected.is_array()) {
    if (!actual.is_array() || actual.size() != expected.size()) return false;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      if (!matches_expected(expected[i], actual[i])) return false;
    }
    return true;
  }
  return expected == actual;
}

}  // namespace zarvo::testing
