#include "permissions/permission_table.hpp"

namespace zarvo {

std::optional<std::vector<CommandGrant>> PermissionTable::decide_call(std::string_view, std::string_view,
                                                                      std::string_view,
                                                                      const CallOrigin&) const {
  return std::nullopt;
}

std::vector<ScopeItem> PermissionTable::plugin_scope_allow(std::string_view) const { return {}; }

}  // namespace zarvo
