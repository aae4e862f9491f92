#include "shell/core/color_scheme.hpp"

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <exception>
#include <thread>

#include "shell/base/callback_guard.hpp"
#include "shell/base/glib_ptr.hpp"
#include "shell/core/event_loop.hpp"
#include "shell/core/session_bus.hpp"

namespace zarvo {

namespace {

constexpr const char* portal_name = "org.freedesktop.portal.Desktop";
constexpr const char* portal_path = "/org/freedesktop/portal/desktop";
constexpr const char* settings_iface = "org.freedesktop.portal.Settings";
constexpr const char* appearance_ns = "org.freedesktop.appearance";
constexpr const char* scheme_key = "color-scheme";
constexpr int portal_timeout_ms = 5000;

// The portal wraps the value in one or two variants depending on its version.
std::optional<std::uint32_t> unwrap_u32(GVariant* value) {
  GVariantPtr current(g_variant_ref(value));
  while (current && g_variant_is_of_type(current.get(), G_VARIANT_TYPE_VARIANT))
    current.reset(g_variant_get_variant(current.get()));
  if (current && g_variant_is_of_type(current.get(), G_VARIANT_TYPE_UINT32))
    return g_variant_get_uint32(current.get());
  return std::nullopt;
}

void on_setting_changed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                        GVariant* params, gpointer data) {
  if (!g_variant_is_of_type(params, G_VARIANT_TYPE("(ssv)"))) return;
  const gchar* ns = nullptr;
  const gchar* key = nullptr;
  GVariant* raw_value = nullptr;
  g_variant_get(params, "(&s&sv)", &ns, &key, &raw_value);
  GVariantPtr value(raw_value);
  if (g_strcmp0(ns, appearance_ns) != 0 || g_strcmp0(key, scheme_key) != 0) return;
  auto scheme = unwrap_u32(value.get());
  if (!scheme) return;
  auto* loop = static_cast<std::weak_ptr<EventLoopProxy>*>(data);
  guarded("colour-scheme change", [&] {
    if (auto proxy = loop->lock()) proxy->send([s = *scheme] { apply_color_scheme(s); });
  });
}

void start_listener_thread(std::shared_ptr<GDBusConnection> bus, const std::shared_ptr<EventLoopProxy>& loop);

}  // namespace

void apply_color_scheme(std::uint32_t scheme) {
  if (GtkSettings* settings = gtk_settings_get_default())
    g_object_set(settings, "gtk-application-prefer-dark-theme", scheme == 1 ? TRUE : FALSE, nullptr);
}

std::optional<std::uint32_t> read_portal_color_scheme() {
  auto bus = open_session_bus();
  if (!bus) return std::nullopt;
  GError* raw = nullptr;
  GVariantPtr reply(g_dbus_connection_call_sync(bus->get(), portal_name, portal_path, settings_iface, "Read",
                                                g_variant_new("(ss)", appearance_ns, scheme_key),
                                                G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, portal_timeout_ms,
                                                nullptr, &raw));
  GErrorPtr err(raw);
  g_dbus_connection_close_sync(bus->get(), nullptr, nullptr);
  if (!reply) return std::nullopt;
  GVariantPtr inner(g_variant_get_child_value(reply.get(), 0));
  return unwrap_u32(inner.get());
}

void start_color_scheme_listener(const std::shared_ptr<EventLoopProxy>& loop) {
  auto bus = open_session_bus();
  if (!bus) return;
  try {
    start_listener_thread(std::shared_ptr<GDBusConnection>(bus->release(), GObjectUnref()), loop);
  } catch (const std::exception&) {
    // No thread: the theme just does not follow later changes.
  }
}

namespace {
void start_listener_thread(std::shared_ptr<GDBusConnection> bus, const std::shared_ptr<EventLoopProxy>& loop) {
  std::thread([bus = std::move(bus),
               weak = std::weak_ptr<EventLoopProxy>(loop)]() mutable {
    GMainContextPtr context(g_main_context_new());
    g_main_context_push_thread_default(context.get());
    GMainLoopPtr main_loop(g_main_loop_new(context.get(), FALSE));
    // Signals are dispatched in the context that is the thread default when
    // subscribing: this thread's own.
    g_dbus_connection_signal_subscribe(bus.get(), nullptr, settings_iface, "SettingChanged", portal_path,
                                       nullptr, G_DBUS_SIGNAL_FLAGS_NONE, on_setting_changed,
                                       new std::weak_ptr<EventLoopProxy>(weak),
                                       [](gpointer p) { delete static_cast<std::weak_ptr<EventLoopProxy>*>(p); });
    gulong closed_id = g_signal_connect(bus.get(), "closed", G_CALLBACK(+[](GDBusConnection*, gboolean, GError*, gpointer l) {
                       g_main_loop_quit(static_cast<GMainLoop*>(l));
                     }),
                     main_loop.get());
    g_main_loop_run(main_loop.get());
    g_signal_handler_disconnect(bus.get(), closed_id);
    g_main_context_pop_thread_default(context.get());
  }).detach();
}
}  // namespace

}  // namespace zarvo
