// The JSON reader's message for a failure, without the library's
// "[json.exception.<kind>.<id>] " prefix.
#pragma once

#include <exception>
#include <string>

namespace zarvo {

std::string json_reader_message(const std::exception& e);

}  // namespace zarvo
