#include "updater/update_checker.hpp"

#include "updater/endpoint.hpp"
#include "updater/http_client.hpp"
#include "updater/update_manifest.hpp"

namespace zarvo {

UpdateResult<UpdateChecker> make_update_checker(const UpdaterSettings& settings, const SemVer& current_version,
                                                const std::optional<std::string>& appimage,
                                                const std::expected<std::string, std::string>& starting_executable) {
  if (settings.endpoints.empty()) return update_error("Updater does not have any endpoints set.");
  UpdateChecker checker;
  checker.endpoints = settings.endpoints;
  checker.pubkey = settings.pubkey;
  checker.current_version = current_version;
  checker.package_kind = read_package_kind();
  // When set, the AppImage path wins over the executable's path, whose error matters only without
  // it.
  if (appimage) {
    checker.install_path = *appimage;
  } else if (starting_executable) {
    checker.install_path = *starting_executable;
  } else {
    return update_error(starting_executable.error());
  }
  return checker;
}

UpdateResult<std::optional<UpdateCandidate>> check_for_update(const UpdateChecker& checker) {
  const HeaderList headers = with_accept(checker.request_headers, "application/json");
  const EndpointValues values{checker.current_version, checker.os_name, checker.arch, checker.package_kind};

  std::optional<UpdateError> last_error;
  std::optional<UpdateManifest> manifest;
  nlohmann::json manifest_json;
  for (const auto& endpoint : checker.endpoints) {
    auto url = expand_endpoint(endpoint, values);
    if (!url) return std::unexpected(url.error());
    HttpRequest request;
    request.url = url->text;
    request.headers = headers;
    request.abort = checker.abort;
    request.env = checker.env;
    auto response = http_get(request);
    if (!response) {
      if (response.error().kind != HttpFailure::Kind::no_response) return std::unexpected(std::move(response.error().error));
      last_error = std::move(response.error().error);
      continue;
    }
    if (response->status == 204) return std::optional<UpdateCandidate>{};
    if (response->status < 200 || response->status > 299) continue;
    auto bytes = response->body.bytes();
    auto body = parse_json_body(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (!body) return std::unexpected(body.error());
    auto parsed = parse_update_manifest(*body);
    if (!parsed) {
      last_error = parsed.error();
      continue;
    }
    last_error.reset();
    manifest = std::move(*parsed);
    manifest_json = std::move(body->value);
    break;
  }
  if (last_error) return std::unexpected(*last_error);
  if (!manifest) return update_error("Could not fetch a valid release JSON from the remote");

  const bool newer = manifest->version > checker.current_version;
  // A manifest without an entry for this platform fails even when it offers
  // nothing newer.
  auto entry = pick_platform_entry(*manifest, checker.os_name, checker.arch, checker.package_kind);
  if (!entry) return std::unexpected(entry.error());
  if (!newer) return std::optional<UpdateCandidate>{};

  UpdateCandidate candidate;
  candidate.version = manifest->version.to_string();
  candidate.current_version = checker.current_version.to_string();
  candidate.notes = manifest->notes;
  candidate.pub_date = manifest->pub_date;
  candidate.download_url = std::move(entry->url);
  candidate.signature = std::move(entry->signature);
  candidate.manifest_json = std::move(manifest_json);
  candidate.pubkey = checker.pubkey;
  candidate.request_headers = checker.request_headers;
  candidate.install_path = checker.install_path;
  return std::optional<UpdateCandidate>(std::move(candidate));
}

}  // namespace zarvo
