// Scope items as the permission data holds them, before a plug-in converts
// them into its own item type.
#pragma once

#include <vector>

#include <nlohmann/json.hpp>

namespace zarvo {

// null, boolean, number, text, list or map: a JSON value.
using ScopeItem = nlohmann::json;

struct ScopeRules {
  std::vector<ScopeItem> allow;
  std::vector<ScopeItem> deny;
  bool operator==(const ScopeRules&) const = default;
};

// A scope converted into one plug-in's own item type.
template <class Item>
struct ConvertedScope {
  std::vector<Item> allow;
  std::vector<Item> deny;
};

}  // namespace zarvo
