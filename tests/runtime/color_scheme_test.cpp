// The window reads the desktop portal's colour scheme at creation and follows
// its changes: a bus of the test's own with a stand-in portal.
#include <gtest/gtest.h>

#include <gio/gio.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The introspection data the object is registered with. GDBus checks incoming calls against it, so
// it has to list the method and signatures the handler serves.
constexpr const char* portal_xml = R"(<node>
  <interface name="org.freedesktop.portal.Settings">
    <method name="Read">
      <arg type="s" name="namespace" direction="in"/>
      <arg type="s" name="key" direction="in"/>
      <arg type="v" name="value" direction="out"/>
    </method>
    <signal name="SettingChanged">
      <arg type="s" name="namespace"/>
      <arg type="s" name="key"/>
      <arg type="v" name="value"/>
    </signal>
  </interface>
</node>)";

// A private bus daemon without activatable services.
struct PrivateBus {
  // The daemon writes its address into a pipe, and reading it also tells the parent that the
  // daemon has started. On failure the address stays empty, which the test checks.
  PrivateBus() {
    const std::string config = PRIVATE_SESSION_BUS_CONF;
    int fds[2];
    if (pipe(fds) != 0) return;
    pid = fork();
    if (pid == 0) {
      close(fds[0]);
      std::string fd = "--print-address=" + std::to_string(fds[1]);
      std::string conf = "--config-file=" + config;
      execlp("dbus-daemon", "dbus-daemon", conf.c_str(), fd.c_str(), "--nofork", nullptr);
      _exit(127);
    }
    // The parent must drop its copy of the write end. Otherwise the read below would never see end
    // of file if the daemon died without printing anything.
    close(fds[1]);
    char buf[512];
    ssize_t n = read(fds[0], buf, sizeof buf - 1);
    close(fds[0]);
    if (n > 0) {
      address.assign(buf, static_cast<std::size_t>(n));
      while (!address.empty() && address.back() == '\n') address.pop_back();
    }
  }
  ~PrivateBus() {
    // The check matters because pid is -1 when no child was started, and kill with -1 signals
    // every process the user may signal.
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
  pid_t pid = -1;
  std::string address;
};

void on_read(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant* params,
             GDBusMethodInvocation* invocation, gpointer) {
  const gchar* ns = nullptr;
  const gchar* key = nullptr;
  // The "&s" format borrows the strings from the parameters, so they are not freed and are valid
  // only as long as the parameters are.
  g_variant_get(params, "(&s&s)", &ns, &key);
  // Answers one setting with the number 1 inside two variants; the app is expected to unwrap both
  // and report dark at start.
  if (g_strcmp0(method, "Read") == 0 && g_strcmp0(ns, "org.freedesktop.appearance") == 0 &&
      g_strcmp0(key, "color-scheme") == 0) {
    // The older portals' double wrapping.
    g_dbus_method_invocation_return_value(invocation,
                                          g_variant_new("(v)", g_variant_new_variant(g_variant_new_uint32(1))));
    return;
  }
  // Other settings get an error reply, so the caller does not wait for a timeout. Either reply
  // call also takes over the invocation.
  g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.portal.Error.NotFound", "not found");
}

TEST(ColorScheme, ThePortalsSchemeAtStartAndItsChangeReachGtk) {
  char tmpl[] = "/tmp/zarvo-theme-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  fs::path dir = tmpl;
  PrivateBus bus;
  ASSERT_FALSE(bus.address.empty());

  // The stand-in portal, served from a thread of its own.
  std::atomic<bool> stop{false};
  // Set on both paths of the thread, so the main thread's wait ends even if the connection fails.
  std::atomic<bool> serving{false};
  std::thread portal([&] {
    GMainContext* context = g_main_context_new();
    // Object calls are dispatched to the context that is the thread's default at registration, so
    // this comes before the object is registered. The loop below then serves them.
    g_main_context_push_thread_default(context);
    GError* error = nullptr;
    // A connection made by address is not treated as a bus by default; the second flag makes it
    // say hello to the daemon and receive a unique name.
    auto flags = static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                   G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
    GDBusConnection* connection =
        g_dbus_connection_new_for_address_sync(bus.address.c_str(), flags, nullptr, nullptr, &error);
    if (connection) {
      GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(portal_xml, nullptr);
      GDBusInterfaceVTable vtable{on_read, nullptr, nullptr, {}};
      g_dbus_connection_register_object(connection, "/org/freedesktop/portal/desktop", info->interfaces[0], &vtable,
                                        nullptr, nullptr, nullptr);
      // The name is requested after the object is registered, so a client that finds the name also
      // finds the object behind it.
      GVariant* owned = g_dbus_connection_call_sync(
          connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
          g_variant_new("(su)", "org.freedesktop.portal.Desktop", 4u), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
          nullptr);
      if (owned) g_variant_unref(owned);
      serving = true;
      // A tick takes at least 5 ms, so every 40th falls about 200 ms apart. The signal is repeated
      // because one sent before the app subscribes is lost.
      int ticks = 0;
      while (!stop) {
        // FALSE makes the iteration return at once when nothing is pending, so the loop keeps
        // checking the stop flag and sending the signal.
        g_main_context_iteration(context, FALSE);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Once in a while: the scheme changes to "no preference" (0).
        if (++ticks % 40 == 0)
          g_dbus_connection_emit_signal(connection, nullptr, "/org/freedesktop/portal/desktop",
                                        "org.freedesktop.portal.Settings", "SettingChanged",
                                        g_variant_new("(ssv)", "org.freedesktop.appearance", "color-scheme",
                                                      g_variant_new_uint32(0)),
                                        nullptr);
      }
      g_dbus_node_info_unref(info);
      g_object_unref(connection);
    } else {
      serving = true;  // nothing to serve: the test fails on what the app saw
    }
    if (error) g_error_free(error);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
  });
  while (!serving) std::this_thread::sleep_for(std::chrono::milliseconds(5));

  // Started only once the portal is serving, because the app reads the scheme when it creates its
  // window.
  pid_t app = fork();
  std::string out = (dir / "stdout").string();
  if (app == 0) {
    setenv("DBUS_SESSION_BUS_ADDRESS", bus.address.c_str(), 1);
    setenv("ZARVO_TEST_MODE", "theme", 1);
    setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    // No accessibility bus on this private bus.
    setenv("NO_AT_BRIDGE", "1", 1);
    // The app reports its results as JSON lines on stdout, which are collected in a file. Code 126
    // tells a failed redirect from the 127 of a failed exec.
    if (!freopen(out.c_str(), "w", stdout)) _exit(126);
    execl(RUNTIME_TEST_APP, RUNTIME_TEST_APP, nullptr);
    _exit(127);
  }
  int status = 0;
  // Polls for up to 9000 times 10 ms, about 90 seconds. The last round kills an app that is still
  // running, and the status then shows a signal, so the exit check below fails instead of the test
  // hanging.
  for (int i = 0; i < 9000; ++i) {
    if (waitpid(app, &status, WNOHANG) == app) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (i == 8999) {
      kill(app, SIGKILL);
      waitpid(app, &status, 0);
    }
  }
  // The portal must keep serving until the app has ended. Joining here also ends its use of the
  // bus before the bus is destroyed.
  stop = true;
  portal.join();

  std::ifstream in(out);
  std::vector<json> lines;
  // Lines that are not JSON become discarded values, which the lookup skips because they are not
  // objects.
  for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line, nullptr, false));
  // Returns the value from the first line that has the key, or null. Null equals neither true nor
  // false, so a missing report fails the checks below.
  auto find = [&](const char* key) {
    for (auto& l : lines)
      if (l.is_object() && l.contains(key)) return l[key];
    return json(nullptr);
  };
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(find("dark_at_start"), true);
  // The portal still answers 1 to reads, so this value can only turn false through the change
  // signal.
  EXPECT_EQ(find("dark_after_change"), false);
  fs::remove_all(dir);
}

}  // namespace
