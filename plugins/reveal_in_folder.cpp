#include "plugins/reveal_in_folder.hpp"

#include <fcntl.h>
#include <gio/gio.h>
#include <gio/gunixfdlist.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "shell/base/glib_ptr.hpp"
#include "shell/core/session_bus.hpp"

namespace zarvo {

namespace {

constexpr int call_timeout_ms = -1;  // the bus's default

std::expected<std::vector<std::string>, std::string> file_uris(const std::vector<std::string>& paths) {
  std::vector<std::string> uris;
  for (const auto& path : paths) {
    GError* raw = nullptr;
    GCharPtr uri(g_filename_to_uri(path.c_str(), nullptr, &raw));
    GErrorPtr error(raw);
    if (!uri) return std::unexpected(std::string("Failed to convert path to file:// url"));
    uris.emplace_back(uri.get());
  }
  return uris;
}

std::expected<void, std::string> show_items(GDBusConnection* bus, const std::vector<std::string>& uris) {
  GVariantBuilder list;
  g_variant_builder_init(&list, G_VARIANT_TYPE("as"));
  for (const auto& uri : uris) g_variant_builder_add(&list, "s", uri.c_str());
  GError* raw = nullptr;
  GVariantPtr reply(g_dbus_connection_call_sync(bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                                "org.freedesktop.FileManager1", "ShowItems",
                                                g_variant_new("(ass)", &list, ""), nullptr, G_DBUS_CALL_FLAGS_NONE,
                                                call_timeout_ms, nullptr, &raw));
  GErrorPtr error(raw);
  if (!reply) return std::unexpected(error_text(error.get()));
  return {};
}

// The portal takes the folder as a descriptor.  O_PATH: opening it can
// neither block on a FIFO nor act on a device.
std::expected<void, std::string> open_directory(GDBusConnection* bus, const std::string& path) {
  const int fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
  if (fd < 0) return std::unexpected(std::system_category().message(errno));
  GObjectPtr<GUnixFDList> fds(g_unix_fd_list_new());
  GError* raw = nullptr;
  const int index = g_unix_fd_list_append(fds.get(), fd, &raw);
  ::close(fd);  // the list holds a duplicate
  GErrorPtr append_error(raw);
  if (index < 0) return std::unexpected(error_text(append_error.get()));

  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE("a{sv}"));
  raw = nullptr;
  GVariantPtr reply(g_dbus_connection_call_with_unix_fd_list_sync(
      bus, "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop", "org.freedesktop.portal.OpenURI",
      "OpenDirectory", g_variant_new("(sha{sv})", "", index, &options), nullptr, G_DBUS_CALL_FLAGS_NONE,
      call_timeout_ms, fds.get(), nullptr, nullptr, &raw));
  GErrorPtr error(raw);
  if (!reply) return std::unexpected(error_text(error.get()));
  return {};
}

}  // namespace

std::expected<std::vector<std::string>, std::string> canonical_paths(const std::vector<std::string>& paths) {
  std::vector<std::string> out;
  out.reserve(paths.size());
  for (const auto& path : paths) {
    if (path.find('\0') != std::string::npos) return std::unexpected(std::system_category().message(EINVAL));
    std::unique_ptr<char, CFree<::free>> resolved(::realpath(path.c_str(), nullptr));
    if (!resolved) return std::unexpected(std::system_category().message(errno));
    out.emplace_back(resolved.get());
  }
  return out;
}

std::expected<void, std::string> reveal_in_folder(const std::vector<std::string>& paths) {
  auto canonical = canonical_paths(paths);
  if (!canonical) return std::unexpected(canonical.error());
  auto uris = file_uris(*canonical);
  if (!uris) return std::unexpected(uris.error());
  auto bus = open_session_bus();
  if (!bus) return std::unexpected(bus.error());
  auto shown = show_items(bus->get(), *uris);
  if (shown || canonical->empty()) return shown;
  return open_directory(bus->get(), canonical->front());
}

}  // namespace zarvo
