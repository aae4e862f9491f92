/* A stand-in desktop notification service for the GUI tests: owns
 * "org.freedesktop.Notifications" on the session bus, prints "ready" once it
 * does, then one line per "Notify" call with its arguments in GVariant text
 * form, and answers each with a new id.  Runs until killed. */
#include <gio/gio.h>
#include <stdio.h>
#include <stdlib.h>

static const char introspection[] =
    "<node><interface name='org.freedesktop.Notifications'>"
    "<method name='Notify'><arg type='s' direction='in'/><arg type='u' direction='in'/>"
    "<arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='as' direction='in'/><arg type='a{sv}' direction='in'/><arg type='i' direction='in'/>"
    "<arg type='u' direction='out'/></method>"
    "</interface></node>";

static guint32 next_id = 1;

static void on_call(GDBusConnection *connection, const gchar *sender, const gchar *path, const gchar *interface,
                    const gchar *method, GVariant *parameters, GDBusMethodInvocation *invocation, gpointer data) {
  (void)connection, (void)sender, (void)path, (void)interface, (void)method, (void)data;
  gchar *text = g_variant_print(parameters, TRUE);
  printf("Notify %s\n", text);
  fflush(stdout);
  g_free(text);
  g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", next_id++));
}

static const GDBusInterfaceVTable vtable = {on_call, NULL, NULL, {0}};

static void on_bus(GDBusConnection *connection, const gchar *name, gpointer data) {
  (void)name;
  GDBusNodeInfo *node = data;
  g_dbus_connection_register_object(connection, "/org/freedesktop/Notifications", node->interfaces[0], &vtable, NULL,
                                    NULL, NULL);
}

static void on_name(GDBusConnection *connection, const gchar *name, gpointer data) {
  (void)connection, (void)name, (void)data;
  printf("ready\n");
  fflush(stdout);
}

static void on_lost(GDBusConnection *connection, const gchar *name, gpointer data) {
  (void)connection, (void)name, (void)data;
  fprintf(stderr, "lost or could not own the name\n");
  exit(1);
}

int main(void) {
  GDBusNodeInfo *node = g_dbus_node_info_new_for_xml(introspection, NULL);
  GMainLoop *loop = g_main_loop_new(NULL, FALSE);
  g_bus_own_name(G_BUS_TYPE_SESSION, "org.freedesktop.Notifications", G_BUS_NAME_OWNER_FLAGS_NONE, on_bus, on_name,
                 on_lost, node, NULL);
  g_main_loop_run(loop);
  return 1;
}
