#include "updater/update_download.hpp"

#include "updater/http_client.hpp"
#include "updater/minisign_verify.hpp"

namespace zarvo {

UpdateResult<GrowingBuffer> download_update(const UpdateCandidate& candidate,
                                            std::shared_ptr<TransferStop> abort, EnvLookup env) {
  HttpRequest request;
  request.url = candidate.download_url.text;
  request.headers = with_accept(candidate.request_headers, "application/octet-stream");
  request.abort = std::move(abort);
  request.env = std::move(env);
  auto response = http_get(request);
  if (!response) return std::unexpected(std::move(response.error().error));
  if (response->status < 200 || response->status > 299)
    return update_error("`Download request failed with status: " + std::to_string(response->status) + " " +
                        std::string(reason_phrase(response->status)) + "`");
  if (auto verified = verify_update_signature(response->body.bytes(), candidate.signature, candidate.pubkey); !verified)
    return std::unexpected(verified.error());
  return std::move(response->body);
}

}  // namespace zarvo
