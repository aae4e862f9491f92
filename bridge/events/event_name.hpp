// The rule for event names: every character a Unicode letter or digit, or one
// of "-", "/", ":", "_".  The empty name is allowed.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace zarvo {

// Letters are the Alphabetic property; digits the general categories Nd, Nl
// and No.  A text that is not valid UTF-8 breaks the rule.
bool is_valid_event_name(std::string_view name);

// The emission's failure for a name that breaks the rule.
std::string event_name_error(std::string_view name);

// The reason an "event" command argument fails with when it breaks the rule.
inline constexpr std::string_view event_name_argument_reason =
    "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.";

// The name itself, or the emission's failure.
std::expected<void, std::string> check_event_name(std::string_view name);

}  // namespace zarvo
