// A system error as pages and logs show it: "No such file or directory (os
// error 2)".
#pragma once

#include <string>

namespace zarvo {

std::string os_error_text(int error_number);

}  // namespace zarvo
