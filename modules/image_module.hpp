// The image module ("image"): images made from raw pixels, kept in the
// calling web view's table, on the main thread.  No image file format is
// decoded.
#pragma once

#include <memory>

#include "shell/core/module.hpp"

namespace zarvo {

inline constexpr const char* from_bytes_unsupported =
    "from_bytes is only supported when ICO or PNG image support is built in";
inline constexpr const char* from_path_unsupported =
    "from_path is only supported when ICO or PNG image support is built in";

std::shared_ptr<Module> make_image_module();

}  // namespace zarvo
