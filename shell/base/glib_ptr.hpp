// Owners for GLib/GObject handles: every handle the shell creates lives in
// one of these, so no exit path needs a bare unref.  CFree serves the other
// C libraries' handles too (libcurl, libarchive, WebKit's boxed types).
#pragma once

#include <memory>
#include <string>
#include <utility>

#include <glib-object.h>

namespace zarvo {

struct GObjectUnref {
  void operator()(gpointer p) const {
    if (p) g_object_unref(p);
  }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// Takes a reference of its own on an object someone else owns.
template <class T>
GObjectPtr<T> retain(T* object) {
  if (object) g_object_ref(object);
  return GObjectPtr<T>(object);
}

// A deleter that calls a C free function on a non-null pointer.
template <auto Free>
struct CFree {
  template <class T>
  void operator()(T* p) const {
    if (p) Free(p);
  }
};

using GErrorPtr = std::unique_ptr<GError, CFree<g_error_free>>;
using GCharPtr = std::unique_ptr<gchar, CFree<g_free>>;
using GVariantPtr = std::unique_ptr<GVariant, CFree<g_variant_unref>>;
using GMainContextPtr = std::unique_ptr<GMainContext, CFree<g_main_context_unref>>;
using GMainLoopPtr = std::unique_ptr<GMainLoop, CFree<g_main_loop_unref>>;
using GBytesPtr = std::unique_ptr<GBytes, CFree<g_bytes_unref>>;
using GUriPtr = std::unique_ptr<GUri, CFree<g_uri_unref>>;
using GListPtr = std::unique_ptr<GList, CFree<g_list_free>>;

// For out-parameters: GError* e = nullptr; call(&e); GErrorPtr owned(e).
inline std::string error_text(const GError* e, const char* fallback = "unknown error") {
  return e && e->message ? e->message : fallback;
}

}  // namespace zarvo
