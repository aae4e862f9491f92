#include "modules/menu_about_dialog.hpp"

#include <gtk/gtk.h>

#include <vector>

#include "shell/base/ascii_case.hpp"
#include "shell/base/callback_guard.hpp"
#include "shell/base/glib_ptr.hpp"

namespace zarvo::menu {

namespace {

bool is_web_link(const std::string& url) {
  const std::string lower = ascii_lower(url);
  return lower.starts_with("http://") || lower.starts_with("https://");
}

// Answers every link of the dialog itself: the website is the only one
// opened, whatever markup the other texts carry.
gboolean on_activate_link(GtkAboutDialog* dialog, gchar* uri, gpointer website) {
  guarded("about dialog link", [&] {
    if (website && uri && std::string(uri) == *static_cast<const std::string*>(website))
      gtk_show_uri_on_window(GTK_WINDOW(dialog), uri, GDK_CURRENT_TIME, nullptr);
  });
  return TRUE;
}

}  // namespace

void show_about_dialog(const AboutDetails& about, GtkWindow* parent) {
  GtkWidget* widget = gtk_about_dialog_new();
  auto* dialog = GTK_ABOUT_DIALOG(widget);
  if (parent) gtk_window_set_transient_for(GTK_WINDOW(dialog), parent);
  gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
  if (about.name) gtk_about_dialog_set_program_name(dialog, about.name->c_str());
  if (about.version) gtk_about_dialog_set_version(dialog, about.version->c_str());
  if (about.copyright) gtk_about_dialog_set_copyright(dialog, about.copyright->c_str());
  if (about.license) {
    gtk_about_dialog_set_license(dialog, about.license->c_str());
    gtk_about_dialog_set_wrap_license(dialog, TRUE);
  }
  std::string comments = about.comments.value_or("");
  std::string* link = nullptr;
  if (about.website && is_web_link(*about.website)) {
    gtk_about_dialog_set_website(dialog, about.website->c_str());
    if (about.website_label) gtk_about_dialog_set_website_label(dialog, about.website_label->c_str());
    link = new std::string(*about.website);
  } else if (about.website) {
    comments += (comments.empty() ? "" : "\n") + *about.website;
  }
  if (!comments.empty()) gtk_about_dialog_set_comments(dialog, comments.c_str());
  if (!about.authors.empty()) {
    std::vector<const gchar*> authors;
    for (const auto& author : about.authors) authors.push_back(author.c_str());
    authors.push_back(nullptr);
    gtk_about_dialog_set_authors(dialog, authors.data());
  }
  if (about.credits) {
    const gchar* credits[] = {about.credits->c_str(), nullptr};
    gtk_about_dialog_add_credit_section(dialog, "Credits", credits);
  }
  if (about.icon && about.icon->width > 0 && about.icon->height > 0 &&
      about.icon->rgba.size() == std::size_t{about.icon->width} * about.icon->height * 4) {
    GBytesPtr bytes(g_bytes_new(about.icon->rgba.data(), about.icon->rgba.size()));
    GObjectPtr<GdkPixbuf> pixbuf(gdk_pixbuf_new_from_bytes(
        bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(about.icon->width),
        static_cast<int>(about.icon->height), static_cast<int>(about.icon->width) * 4));
    gtk_about_dialog_set_logo(dialog, pixbuf.get());
  }
  g_signal_connect_data(dialog, "activate-link", G_CALLBACK(on_activate_link), link,
                        [](gpointer p, GClosure*) { delete static_cast<std::string*>(p); }, GConnectFlags(0));
  g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
  gtk_widget_show(widget);
}

}  // namespace zarvo::menu
