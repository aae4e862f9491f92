/* A stand-in desktop portal for the GUI tests: owns
 * "org.freedesktop.portal.Desktop" on the session bus and answers "Read" of
 * "org.freedesktop.appearance" "color-scheme".
 *
 *   portal-standin dark|light|silent RECORD
 *
 * dark answers 1, light 0, silent never answers.  RECORD gets "owned" once
 * the name is held, then one line per call: "Read <namespace> <key>". */
#include <gio/gio.h>
#include <stdio.h>
#include <string.h>

static const char *mode;
static const char *record;

static const char portal_xml[] =
    "<node><interface name='org.freedesktop.portal.Settings'>"
    "<method name='Read'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='v' direction='out'/></method>"
    "</interface></node>";

static void note(const char *line) {
  FILE *f = fopen(record, "a");
  if (!f) return;
  fprintf(f, "%s\n", line);
  fclose(f);
}

static void on_call(GDBusConnection *connection, const gchar *sender, const gchar *path, const gchar *interface,
                    const gchar *method, GVariant *params, GDBusMethodInvocation *invocation, gpointer data) {
  (void)connection, (void)sender, (void)path, (void)interface, (void)data;
  const gchar *ns = "", *key = "";
  if (g_strcmp0(method, "Read") == 0) g_variant_get(params, "(&s&s)", &ns, &key);
  gchar *line = g_strdup_printf("%s %s %s", method, ns, key);
  note(line);
  g_free(line);
  if (strcmp(mode, "silent") == 0) {
    /* Held, never answered: the caller's limit ends its wait. */
    g_object_ref(invocation);
    return;
  }
  guint32 scheme = strcmp(mode, "dark") == 0 ? 1 : 0;
  g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", g_variant_new_uint32(scheme)));
}

static void on_bus(GDBusConnection *connection, const gchar *name, gpointer data) {
  (void)name, (void)data;
  GDBusNodeInfo *info = g_dbus_node_info_new_for_xml(portal_xml, NULL);
  static const GDBusInterfaceVTable vtable = {on_call, NULL, NULL, {0}};
  g_dbus_connection_register_object(connection, "/org/freedesktop/portal/desktop", info->interfaces[0], &vtable,
                                    NULL, NULL, NULL);
  g_dbus_node_info_unref(info);
}

static void on_name(GDBusConnection *connection, const gchar *name, gpointer data) {
  (void)connection, (void)name, (void)data;
  note("owned");
}

int main(int argc, char **argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: %s dark|light|silent RECORD\n", argv[0]);
    return 2;
  }
  mode = argv[1];
  record = argv[2];
  g_bus_own_name(G_BUS_TYPE_SESSION, "org.freedesktop.portal.Desktop", G_BUS_NAME_OWNER_FLAGS_NONE, on_bus, on_name,
                 NULL, NULL, NULL);
  g_main_loop_run(g_main_loop_new(NULL, FALSE));
  return 0;
}
