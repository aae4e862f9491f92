// A stand-in desktop service on the test's session bus that records the
// calls it receives, one JSON line each, into a file:
//
//   desktop_stand_in file-manager RECORD   org.freedesktop.FileManager1 ShowItems
//   desktop_stand_in portal RECORD         org.freedesktop.portal.OpenURI OpenDirectory
//
// It prints "ready" once it owns its name, then serves until killed.
#include <fcntl.h>
#include <gio/gio.h>
#include <gio/gunixfdlist.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

namespace {

constexpr const char* file_manager_xml = R"(<node>
  <interface name="org.freedesktop.FileManager1">
    <method name="ShowItems"><arg type="as" direction="in"/><arg type="s" direction="in"/></method>
  </interface></node>)";

constexpr const char* portal_xml = R"(<node>
  <interface name="org.freedesktop.portal.OpenURI">
    <method name="OpenDirectory">
      <arg type="s" direction="in"/><arg type="h" direction="in"/><arg type="a{sv}" direction="in"/>
      <arg type="o" direction="out"/>
    </method>
  </interface></node>)";

std::string record_path;

void record(const nlohmann::ordered_json& line) {
  std::ofstream out(record_path, std::ios::app);
  out << line.dump() << "\n";
}

nlohmann::ordered_json describe_fd(int fd) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char target[PATH_MAX] = {};
  const ssize_t n = readlink(link, target, sizeof target - 1);
  const int flags = fcntl(fd, F_GETFL);
  return {{"path", n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string()},
          {"o_path", flags >= 0 && (flags & O_PATH) != 0}};
}

void on_call(GDBusConnection*, const char*, const char*, const char*, const char* method, GVariant* params,
             GDBusMethodInvocation* invocation, gpointer) {
  if (std::strcmp(method, "ShowItems") == 0) {
    GVariantIter* uris = nullptr;
    const char* startup = nullptr;
    g_variant_get(params, "(as&s)", &uris, &startup);
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    const char* uri = nullptr;
    while (g_variant_iter_next(uris, "&s", &uri)) list.push_back(uri);
    g_variant_iter_free(uris);
    record({{"method", "ShowItems"}, {"uris", list}, {"startup_id", startup}});
    g_dbus_method_invocation_return_value(invocation, nullptr);
    return;
  }
  const char* parent = nullptr;
  gint32 handle = -1;
  GVariant* options = nullptr;
  g_variant_get(params, "(&sh@a{sv})", &parent, &handle, &options);
  GDBusMessage* message = g_dbus_method_invocation_get_message(invocation);
  GUnixFDList* fds = g_dbus_message_get_unix_fd_list(message);
  nlohmann::ordered_json fd = nullptr;
  if (fds && handle >= 0 && handle < g_unix_fd_list_get_length(fds)) {
    const int local = g_unix_fd_list_get(fds, handle, nullptr);
    if (local >= 0) {
      fd = describe_fd(local);
      close(local);
    }
  }
  record({{"method", "OpenDirectory"}, {"parent_window", parent}, {"fd", fd},
          {"options", g_variant_n_children(options)}});
  g_variant_unref(options);
  g_dbus_method_invocation_return_value(invocation,
                                        g_variant_new("(o)", "/org/freedesktop/portal/desktop/request/1_0/t"));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s file-manager|portal RECORD\n", argv[0]);
    return 2;
  }
  const bool portal = std::strcmp(argv[1], "portal") == 0;
  record_path = argv[2];
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) {
    std::fprintf(stderr, "no bus: %s\n", error->message);
    return 1;
  }
  GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(portal ? portal_xml : file_manager_xml, nullptr);
  static const GDBusInterfaceVTable vtable = {on_call, nullptr, nullptr, {}};
  g_dbus_connection_register_object(bus, portal ? "/org/freedesktop/portal/desktop" : "/org/freedesktop/FileManager1",
                                    info->interfaces[0], &vtable, nullptr, nullptr, nullptr);
  GVariant* owned = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
      g_variant_new("(su)", portal ? "org.freedesktop.portal.Desktop" : "org.freedesktop.FileManager1", 4u),
      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
  if (!owned) {
    std::fprintf(stderr, "no name: %s\n", error->message);
    return 1;
  }
  g_variant_unref(owned);
  std::printf("ready\n");
  std::fflush(stdout);
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_main_loop_run(loop);
  return 0;
}
