/* What the GUI tests need from an X display that has no window manager:
 * finding top-level windows by name, reading their geometry, size hints,
 * mapped state and icon, reading a pixel, and closing a window the way a
 * window manager does (WM_DELETE_WINDOW).
 *
 *   x11-window-tool find NAME          ids of the mapped top-level windows named NAME
 *   x11-window-tool find-any NAME      ... mapped or not
 *   x11-window-tool list               id and name of every mapped top-level window
 *   x11-window-tool info ID            one line of JSON about the window
 *   x11-window-tool pixel ID X Y       the pixel's colour as #rrggbb
 *   x11-window-tool close ID           send WM_DELETE_WINDOW
 *   x11-window-tool resize ID W H      resize it (device pixels), as a window manager would
 *
 * The display is the one DISPLAY names.  Exit status 0 on success, 1 when the
 * window or display is not there, 2 on a usage error.
 */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int ignore_errors(Display *display, XErrorEvent *event) {
  (void)display;
  (void)event;
  return 0;
}

static Atom atom(Display *d, const char *name) { return XInternAtom(d, name, False); }

/* The window's name, _NET_WM_NAME (UTF-8) first, else WM_NAME; caller frees. */
static char *window_name(Display *d, Window w) {
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char *data = NULL;
  if (XGetWindowProperty(d, w, atom(d, "_NET_WM_NAME"), 0, 1024, False, atom(d, "UTF8_STRING"),
                         &type, &format, &count, &after, &data) == Success &&
      data && format == 8) {
    char *copy = strndup((const char *)data, count);
    XFree(data);
    return copy;
  }
  if (data) XFree(data);
  char *name = NULL;
  if (XFetchName(d, w, &name) && name) {
    char *copy = strdup(name);
    XFree(name);
    return copy;
  }
  return NULL;
}

/* name == NULL: every mapped top-level window, with its name. */
static int find_windows(Display *d, const char *name, int mapped_only) {
  Window root = DefaultRootWindow(d), parent, *children = NULL;
  unsigned int n = 0;
  if (!XQueryTree(d, root, &root, &parent, &children, &n)) return 1;
  for (unsigned int i = 0; i < n; ++i) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(d, children[i], &attributes)) continue;
    if (mapped_only && attributes.map_state != IsViewable) continue;
    char *own = window_name(d, children[i]);
    if (!name) printf("0x%lx %s\n", (unsigned long)children[i], own ? own : "");
    else if (own && strcmp(own, name) == 0) printf("0x%lx\n", (unsigned long)children[i]);
    free(own);
  }
  if (children) XFree(children);
  return 0;
}

static void print_json_text(const char *text) {
  putchar('"');
  for (const unsigned char *p = (const unsigned char *)text; p && *p; ++p) {
    if (*p == '"' || *p == '\\') printf("\\%c", *p);
    else if (*p < 0x20) printf("\\u%04x", *p);
    else putchar(*p);
  }
  putchar('"');
}

/* _NET_WM_ICON holds width, height, pixels, repeated; list the sizes. */
static void print_icon_sizes(Display *d, Window w) {
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char *data = NULL;
  printf("\"icon_sizes\": [");
  if (XGetWindowProperty(d, w, atom(d, "_NET_WM_ICON"), 0, 1 << 22, False, XA_CARDINAL, &type,
                         &format, &count, &after, &data) == Success &&
      data && format == 32) {
    const unsigned long *values = (const unsigned long *)data;
    unsigned long at = 0;
    int first = 1;
    while (at + 2 <= count) {
      unsigned long width = values[at], height = values[at + 1];
      printf("%s[%lu, %lu]", first ? "" : ", ", width, height);
      first = 0;
      at += 2 + width * height;
    }
  }
  if (data) XFree(data);
  printf("]");
}

static int info(Display *d, Window w) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(d, w, &attributes)) return 1;
  Window child;
  int x = 0, y = 0;
  XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child);
  XSizeHints hints;
  long supplied = 0;
  int have_hints = XGetWMNormalHints(d, w, &hints, &supplied);
  char *name = window_name(d, w);
  printf("{\"name\": ");
  print_json_text(name ? name : "");
  free(name);
  printf(", \"x\": %d, \"y\": %d, \"width\": %d, \"height\": %d, \"mapped\": %s, ", x, y,
         attributes.width, attributes.height,
         attributes.map_state == IsViewable ? "true" : "false");
  if (have_hints && (hints.flags & PMinSize))
    printf("\"min_size\": [%d, %d], ", hints.min_width, hints.min_height);
  else
    printf("\"min_size\": null, ");
  if (have_hints && (hints.flags & PMaxSize))
    printf("\"max_size\": [%d, %d], ", hints.max_width, hints.max_height);
  else
    printf("\"max_size\": null, ");
  print_icon_sizes(d, w);
  printf("}\n");
  return 0;
}

static int pixel(Display *d, Window w, int x, int y) {
  XImage *image = XGetImage(d, w, x, y, 1, 1, AllPlanes, ZPixmap);
  if (!image) return 1;
  unsigned long value = XGetPixel(image, 0, 0);
  XVisualInfo template_info;
  XWindowAttributes attributes;
  XGetWindowAttributes(d, w, &attributes);
  template_info.visualid = XVisualIDFromVisual(attributes.visual);
  int n = 0;
  XVisualInfo *visual = XGetVisualInfo(d, VisualIDMask, &template_info, &n);
  unsigned long masks[3] = {0xff0000, 0xff00, 0xff};
  if (visual && n > 0) {
    masks[0] = visual->red_mask;
    masks[1] = visual->green_mask;
    masks[2] = visual->blue_mask;
  }
  unsigned int channel[3];
  for (int i = 0; i < 3; ++i) {
    unsigned long mask = masks[i];
    int shift = 0;
    while (mask && !(mask & 1)) {
      mask >>= 1;
      ++shift;
    }
    channel[i] = mask ? (unsigned int)(((value >> shift) & mask) * 255 / mask) : 0;
  }
  if (visual) XFree(visual);
  XDestroyImage(image);
  printf("#%02x%02x%02x\n", channel[0], channel[1], channel[2]);
  return 0;
}

static int close_window(Display *d, Window w) {
  XEvent event;
  memset(&event, 0, sizeof event);
  event.xclient.type = ClientMessage;
  event.xclient.window = w;
  event.xclient.message_type = atom(d, "WM_PROTOCOLS");
  event.xclient.format = 32;
  event.xclient.data.l[0] = (long)atom(d, "WM_DELETE_WINDOW");
  event.xclient.data.l[1] = CurrentTime;
  if (!XSendEvent(d, w, False, NoEventMask, &event)) return 1;
  XSync(d, False);
  return 0;
}

int main(int argc, char **argv) {
  if (argc == 2 && strcmp(argv[1], "list") == 0) {
    Display *d = XOpenDisplay(NULL);
    if (!d) return 1;
    XSetErrorHandler(ignore_errors);
    int status = find_windows(d, NULL, 1);
    XCloseDisplay(d);
    return status;
  }
  if (argc < 3) {
    fprintf(stderr, "usage: %s list|find|find-any|info|pixel|close|resize ...\n", argv[0]);
    return 2;
  }
  Display *d = XOpenDisplay(NULL);
  if (!d) {
    fprintf(stderr, "cannot open the display\n");
    return 1;
  }
  XSetErrorHandler(ignore_errors);
  const char *command = argv[1];
  int status = 2;
  if (strcmp(command, "find") == 0) {
    status = find_windows(d, argv[2], 1);
  } else if (strcmp(command, "find-any") == 0) {
    status = find_windows(d, argv[2], 0);
  } else {
    Window w = (Window)strtoul(argv[2], NULL, 0);
    if (strcmp(command, "info") == 0) status = info(d, w);
    else if (strcmp(command, "close") == 0) status = close_window(d, w);
    else if (strcmp(command, "resize") == 0 && argc == 5) {
      XResizeWindow(d, w, (unsigned)atoi(argv[3]), (unsigned)atoi(argv[4]));
      XSync(d, False);
      status = 0;
    } else if (strcmp(command, "pixel") == 0 && argc == 5)
      status = pixel(d, w, atoi(argv[3]), atoi(argv[4]));
  }
  XCloseDisplay(d);
  return status;
}
