// Downloading an offered package and checking its signature.
#pragma once

#include <memory>

#include "updater/growing_buffer.hpp"
#include "updater/proxy_choice.hpp"
#include "updater/transfer_stop.hpp"
#include "updater/update_checker.hpp"
#include "updater/update_error.hpp"

namespace zarvo {

// The whole body, held in memory, returned only when its minisign signature
// verifies with the candidate's key.
UpdateResult<GrowingBuffer> download_update(const UpdateCandidate& candidate,
                                            std::shared_ptr<TransferStop> abort = nullptr,
                                            EnvLookup env = process_env);

}  // namespace zarvo
