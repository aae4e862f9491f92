// The error value of every step of an update: one message text.
#pragma once

#include <expected>
#include <string>

namespace zarvo {

struct UpdateError {
  std::string message;
};

template <class T>
using UpdateResult = std::expected<T, UpdateError>;

inline std::unexpected<UpdateError> update_error(std::string message) {
  return std::unexpected(UpdateError{std::move(message)});
}

}  // namespace zarvo
