/*
 * Turns environment variables, read through the caller's lookup, into the proxy and exception list
 * for one URL scheme, with first_set picking the first non-empty value among the names it is
 * given.
 */
#include "updater/proxy_choice.hpp"

#include <cstdlib>
#include <initializer_list>

namespace zarvo {
namespace {

std::optional<std::string> first_set(const EnvLookup& env, std::initializer_list<const char*> names) {
  for (const char* name : names)
    if (auto value = env(name); value && !value->empty()) return value;
  return std::nullopt;
}

}  // namespace

std::optional<std::string> process_env(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}

ProxyChoice choose_proxy(std::string_view url_scheme, const EnvLookup& env) {
  ProxyChoice choice;
  if (first_set(env, {"REQUEST_METHOD"})) return choice;
  std::optional<std::string> proxy;
  if (url_scheme == "https") proxy = first_set(env, {"HTTPS_PROXY", "https_proxy"});
  else if (url_scheme == "http") proxy = first_set(env, {"HTTP_PROXY", "http_proxy"});
  // With https_proxy=a and ALL_PROXY=b an https URL gets a; a scheme other than http or https has
  // no variable of its own and comes straight here.
  if (!proxy) proxy = first_set(env, {"ALL_PROXY", "all_proxy"});
  if (proxy) choice.proxy = *proxy;
  if (auto no_proxy = first_set(env, {"NO_PROXY", "no_proxy"})) choice.no_proxy = *no_proxy;
  return choice;
}

}  // namespace zarvo
