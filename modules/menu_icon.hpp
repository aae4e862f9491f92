// A menu icon as an image to show: system icon names show none here, and an
// image must be whole 8-bit RGBA pixels matching its size.
#pragma once

#include <expected>
#include <string>

#include "modules/menu_item_spec.hpp"
#include "shell/core/image_record.hpp"
#include "shell/core/page_resource_table.hpp"

namespace zarvo::menu {

// Null for no image (a system icon name, or a zero width or height).  The
// errors are the page's answer texts ("invalid icon: ...", the image forms'
// own); resource ids are looked up in `table`.
std::expected<ImageRecordPtr, std::string> menu_icon_image(const MenuIconArgument& icon,
                                                           const PageResourceTable& table);

}  // namespace zarvo::menu
