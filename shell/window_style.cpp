#include "shell/window_style.hpp"

#include <charconv>

#include "shell/base/glib_ptr.hpp"

namespace zarvo {

namespace {
constexpr const char* provider_key = "zarvo-background-provider";

std::string shortest(double value) {
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  return ec == std::errc() ? std::string(buf, end) : std::string("1");
}
}  // namespace

std::string background_css(Rgba8 color) {
  return "window { background-color: rgba(" + std::to_string(color.r) + "," + std::to_string(color.g) + "," +
         std::to_string(color.b) + "," + shortest(color.a / 255.0) + "); }";
}

void apply_background(GtkWindow* window, Rgba8 color) {
  GtkStyleContext* style = gtk_widget_get_style_context(GTK_WIDGET(window));
  if (auto* old = static_cast<GtkStyleProvider*>(g_object_get_data(G_OBJECT(window), provider_key)))
    gtk_style_context_remove_provider(style, old);
  GObjectPtr<GtkCssProvider> provider(gtk_css_provider_new());
  std::string css = background_css(color);
  if (!gtk_css_provider_load_from_data(provider.get(), css.c_str(), static_cast<gssize>(css.size()), nullptr)) return;
  gtk_style_context_add_provider(style, GTK_STYLE_PROVIDER(provider.get()), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  // The window keeps the provider (and a reference) until it is replaced.
  g_object_set_data_full(G_OBJECT(window), provider_key, provider.release(), g_object_unref);
}

void apply_window_icon(GtkWindow* window, const AppIcon& icon) {
  if (icon.width == 0 || icon.height == 0 || icon.rgba.size() < std::size_t{icon.width} * icon.height * 4) return;
  // The pixels are constant data: no copy.
  GBytesPtr bytes(g_bytes_new_static(icon.rgba.data(), icon.rgba.size()));
  GObjectPtr<GdkPixbuf> pixbuf(gdk_pixbuf_new_from_bytes(bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8,
                                                         static_cast<int>(icon.width), static_cast<int>(icon.height),
                                                         static_cast<int>(icon.width * 4)));
  if (pixbuf) gtk_window_set_icon(window, pixbuf.get());
}

}  // namespace zarvo
