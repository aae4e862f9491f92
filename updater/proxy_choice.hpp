// Which proxy an update request uses, chosen from the environment by our own
// rules (libcurl's own environment handling differs): upper case before lower
// case, the scheme's variable before ALL_PROXY, NO_PROXY for exceptions, and
// no proxy at all when REQUEST_METHOD is set.  An empty variable counts as
// unset.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zarvo {

using EnvLookup = std::function<std::optional<std::string>(const char* name)>;

struct ProxyChoice {
  std::string proxy;     // empty: connect directly
  std::string no_proxy;  // libcurl's NOPROXY list; empty: no exceptions
};

ProxyChoice choose_proxy(std::string_view url_scheme, const EnvLookup& env);

// Reads the process environment.
std::optional<std::string> process_env(const char* name);

}  // namespace zarvo
