// The settings compiled into one shell variant.  Each executable carries its
// own generated definition of these; nothing here is read at run time.
#pragma once

#include <string_view>

namespace ferrowind::builtin_settings {

// The web application's https origin, without a trailing "/".  Not checked
// when the program is built: a bad value fails the context build at start.
extern const std::string_view origin;
// Base64 text of the minisign public-key file that signs updates.
extern const std::string_view update_pubkey;
// The package author.
extern const std::string_view author;

}  // namespace ferrowind::builtin_settings
