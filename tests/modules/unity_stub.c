/* A stand-in for the Unity launcher library: every call is appended as one
 * line to the file UNITY_STUB_LOG names.  UNITY_STUB_NOT_RUNNING makes the
 * launcher report that it is not running, UNITY_STUB_NO_INSPECTOR and
 * UNITY_STUB_NO_ENTRY make those calls answer null. */
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

static int inspector, entry;

__attribute__((format(printf, 1, 2))) static void log_call(const char *format, ...) {
  const char *path = getenv("UNITY_STUB_LOG");
  if (!path) return;
  FILE *f = fopen(path, "a");
  if (!f) return;
  va_list args;
  va_start(args, format);
  vfprintf(f, format, args);
  va_end(args);
  fputc('\n', f);
  fclose(f);
}

void *unity_inspector_get_default(void) {
  log_call("inspector_get_default");
  return getenv("UNITY_STUB_NO_INSPECTOR") ? NULL : &inspector;
}

int unity_inspector_get_unity_running(void *self) {
  log_call("get_unity_running %s", self == &inspector ? "inspector" : "?");
  return getenv("UNITY_STUB_NOT_RUNNING") ? 0 : 1;
}

void *unity_launcher_entry_get_for_desktop_id(const char *id) {
  log_call("entry_get_for_desktop_id %s", id);
  return getenv("UNITY_STUB_NO_ENTRY") ? NULL : &entry;
}

void unity_launcher_entry_set_progress(void *self, double progress) {
  log_call("set_progress %s %g", self == &entry ? "entry" : "?", progress);
}

void unity_launcher_entry_set_progress_visible(void *self, int visible) {
  log_call("set_progress_visible %s %d", self == &entry ? "entry" : "?", visible);
}

void unity_launcher_entry_set_count(void *self, long long count) {
  log_call("set_count %s %lld", self == &entry ? "entry" : "?", count);
}

void unity_launcher_entry_set_count_visible(void *self, int visible) {
  log_call("set_count_visible %s %d", self == &entry ? "entry" : "?", visible);
}
