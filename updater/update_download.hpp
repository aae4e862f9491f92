// Downloading an offered package and checking its signature.
#pragma once

#include <atomic>
#include <memory>

#include "updater/growing_buffer.hpp"
#include "updater/proxy_choice.hpp"
#include "updater/update_checker.hpp"
#include "updater/update_error.hpp"

namespace zarvo {

// The whole body, held in memory, returned only when its minisign signature
// verifies with the candidate's key.
UpdateResult<GrowingBuffer> download_update(const UpdateCandidate& candidate,
                                            std::shared_ptr<const std::atomic<bool>> abort = nullptr,
                                            EnvLookup env = process_env);

}  // namespace zarvo
