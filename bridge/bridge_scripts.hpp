// The bridge's own page scripts (marker, transport, metadata, core bundle).
#pragma once

#include <string>
#include <string_view>

namespace zarvo {

// Rendered once per run: the transport script with the key as a literal.
std::string render_transport_script(std::string_view bridge_key);

}  // namespace zarvo
