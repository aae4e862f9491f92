// The bridge's own page scripts (marker, transport, metadata, core bundle),
// and the web engine layer's "ipc" script.  The texts are the .js files in
// bridge/scripts/, embedded at build time; rendering fills their
// placeholders with JSON string literals.
#pragma once

#include <string>
#include <string_view>

namespace zarvo {

// The window global "ipc" that posts to the script-message handler "ipc".
std::string_view ipc_handler_script();

// The marker: "isZarvo" and "__ZARVO_INTERNALS__" with its "plugins".
std::string_view marker_script();

// The transport, rendered once per run: the transport script with the key as a literal.
std::string render_transport_script(std::string_view bridge_key);

// The metadata: "metadata" with the labels of the page's window and web view.
std::string render_metadata_script(std::string_view window_label, std::string_view webview_label);

// The core bundle: [prototype freeze], pattern part, call dispatcher, core part, event part.
std::string render_core_bundle(bool freeze_prototype, std::string_view pattern_name);

// A registry entry's page-initialisation script as it is injected.
std::string wrap_page_init_script(std::string_view script);

}  // namespace zarvo
