// Checking a package against a minisign signature with a minisign public key,
// both given as the Base64 text of their files.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "updater/update_error.hpp"

namespace zarvo {

UpdateResult<void> verify_update_signature(std::span<const std::uint8_t> package, std::string_view signature_base64,
                                           std::string_view pubkey_base64);

}  // namespace zarvo
