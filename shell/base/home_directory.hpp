// The user's home directory: "HOME" when set and not empty, else the home
// directory of the account entry.
#pragma once

#include <optional>
#include <string>

namespace zarvo {

// The account entry's home directory (getpwuid_r); none when there is no
// entry or its home is empty.
std::optional<std::string> account_home_directory();

// "HOME" unless unset or empty, else account_home_directory().
std::optional<std::string> home_directory();

}  // namespace zarvo
