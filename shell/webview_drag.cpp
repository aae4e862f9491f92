#include "shell/webview_drag.hpp"

#include "bridge/window_event_emission.hpp"
#include "shell/base/callback_guard.hpp"
#include "shell/base/glib_ptr.hpp"

namespace zarvo {

namespace {

struct DragState {
  ShellHandle app;
  std::string window_label;
  bool entered = false;
  bool data_requested = false;
  bool dropping = false;
  std::vector<std::string> paths;
  double x = 0, y = 0;
};

// Positions in physical pixels.
void emit(GtkWidget* widget, const DragState& s, DragKind kind) {
  int scale = gtk_widget_get_scale_factor(widget);
  DragEvent drag{kind, {}, s.x * scale, s.y * scale};
  if (kind == DragKind::enter || kind == DragKind::drop) drag.paths = s.paths;
  emit_drag_event(s.app, s.window_label, drag);
}

void reset(DragState& s) {
  s.entered = false;
  s.data_requested = false;
  s.dropping = false;
  s.paths.clear();
}

void request_uris(GtkWidget* widget, GdkDragContext* ctx, guint time) {
  gtk_drag_get_data(widget, ctx, gdk_atom_intern_static_string("text/uri-list"), time);
}

gboolean on_motion(GtkWidget* widget, GdkDragContext* ctx, gint x, gint y, guint time, gpointer data) {
  guarded("drag motion", [&] {
    auto& s = *static_cast<DragState*>(data);
    s.x = x;
    s.y = y;
    if (!s.entered && !s.data_requested) {
      s.data_requested = true;
      request_uris(widget, ctx, time);  // enter is reported when the paths arrive
    } else if (s.entered) {
      emit(widget, s, DragKind::over);
    }
  });
  gdk_drag_status(ctx, GDK_ACTION_COPY, time);
  return TRUE;
}

void on_data_received(GtkWidget* widget, GdkDragContext* ctx, gint x, gint y, GtkSelectionData* selection,
                      guint, guint time, gpointer data) {
  g_signal_stop_emission_by_name(widget, "drag-data-received");
  guarded("drag data", [&] {
    auto& s = *static_cast<DragState*>(data);
    s.x = x;
    s.y = y;
    gchar** uris = gtk_selection_data_get_uris(selection);
    s.paths = paths_from_uris(uris);
    g_strfreev(uris);
    if (s.dropping) {
      emit(widget, s, DragKind::drop);
      gtk_drag_finish(ctx, TRUE, FALSE, time);
      reset(s);
    } else if (!s.entered) {
      s.entered = true;
      emit(widget, s, DragKind::enter);
    }
  });
}

gboolean on_drop(GtkWidget* widget, GdkDragContext* ctx, gint x, gint y, guint time, gpointer data) {
  guarded("drag drop", [&] {
    auto& s = *static_cast<DragState*>(data);
    s.x = x;
    s.y = y;
    s.dropping = true;
    request_uris(widget, ctx, time);
  });
  return TRUE;
}

void on_leave(GtkWidget* widget, GdkDragContext*, guint, gpointer data) {
  g_signal_stop_emission_by_name(widget, "drag-leave");
  // GTK sends a leave just before a drop: decide once the drop had its chance.
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      +[](gpointer p) -> gboolean {
        auto* weak = static_cast<GWeakRef*>(p);
        if (auto* w = static_cast<GtkWidget*>(g_weak_ref_get(weak))) {
          guarded("drag leave", [&] {
            if (auto* s = static_cast<DragState*>(g_object_get_data(G_OBJECT(w), "zarvo-drag-state"))) {
              if (!s->dropping && (s->entered || s->data_requested)) {
                emit(w, *s, DragKind::leave);
                reset(*s);
              }
            }
          });
          g_object_unref(w);
        }
        return G_SOURCE_REMOVE;
      },
      [&] {
        auto* weak = g_new0(GWeakRef, 1);
        g_weak_ref_init(weak, widget);
        return weak;
      }(),
      +[](gpointer p) {
        g_weak_ref_clear(static_cast<GWeakRef*>(p));
        g_free(p);
      });
  (void)data;
}

}  // namespace

std::vector<std::string> paths_from_uris(const char* const* uris) {
  std::vector<std::string> out;
  if (uris == nullptr) return out;
  for (auto* u = uris; *u != nullptr; ++u) {
    GCharPtr path(g_filename_from_uri(*u, nullptr, nullptr));
    if (path) out.emplace_back(path.get());
  }
  return out;
}

void connect_drag_events(WebKitWebView* view, const ShellHandle& app, const std::string& window_label) {
  auto* state = new DragState{app, window_label, false, false, false, {}, 0, 0};
  g_object_set_data_full(G_OBJECT(view), "zarvo-drag-state", state, [](gpointer p) { delete static_cast<DragState*>(p); });
  g_signal_connect(view, "drag-motion", G_CALLBACK(on_motion), state);
  g_signal_connect(view, "drag-data-received", G_CALLBACK(on_data_received), state);
  g_signal_connect(view, "drag-drop", G_CALLBACK(on_drop), state);
  g_signal_connect(view, "drag-leave", G_CALLBACK(on_leave), state);
}

}  // namespace zarvo
