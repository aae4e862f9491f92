// Caller URLs through the permission decision with the built-in table.  A
// URL that a browser reads otherwise than our parser must never be admitted.
#include <cstdlib>
#include <string>

#include "context/permission_grants.hpp"
#include "fuzz_input.hpp"

namespace {

const zarvo::PermissionTable& table() {
  static const auto built = ferrowind::build_permission_table("https://127.0.0.1:47443");
  if (!built) std::abort();
  return **built;
}

// A backslash is a "/" to a browser only before the query or the fragment.
bool browser_reads_otherwise(std::string_view url) {
  if (url.find_first_of(std::string_view("\t\n\r\0", 4)) != std::string_view::npos) return true;
  if (url.substr(0, url.find_first_of("?#")).find('\\') != std::string_view::npos) return true;
  return !url.empty() && (static_cast<unsigned char>(url.front()) <= 0x20 ||
                          static_cast<unsigned char>(url.back()) <= 0x20);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string url(fuzz::as_text(data, size));
  const auto caller = zarvo::CallOrigin::remote(url);
  const bool admitted = table().decide_call("plugin:window|show", "main", "main", caller).has_value();
  (void)table().decide_call("plugin:updater|check", "main", "main", caller);
  if (admitted && browser_reads_otherwise(url)) std::abort();
  return 0;
}
