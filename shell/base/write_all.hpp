// Writing a whole buffer to a file descriptor, across short writes and
// interrupted calls.
#pragma once

#include <cstddef>
#include <expected>

namespace zarvo {

// The error is the errno of the failed write.
std::expected<void, int> write_all(int fd, const void* data, std::size_t length);

}  // namespace zarvo
