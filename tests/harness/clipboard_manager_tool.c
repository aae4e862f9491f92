/* A stand-in clipboard manager for the GUI tests (Xlib).
 *
 *   clipboard-manager-tool save     takes CLIPBOARD_MANAGER; asked to save
 *                                   (SAVE_TARGETS), it fetches the clipboard's
 *                                   UTF8_STRING, prints "saved <hex>", answers
 *                                   the requestor and serves the text itself
 *   clipboard-manager-tool silent   takes CLIPBOARD_MANAGER and never answers
 *
 * Prints "ready" once it owns the selection, and "request" for every save
 * request; runs until killed. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static Display *display;
static Window window;
static Atom clipboard, manager, save_targets, targets, utf8, fetched;
static unsigned char *saved;
static unsigned long saved_length;

static void answer(const XSelectionRequestEvent *request, Atom property) {
  XEvent reply;
  memset(&reply, 0, sizeof reply);
  reply.xselection.type = SelectionNotify;
  reply.xselection.requestor = request->requestor;
  reply.xselection.selection = request->selection;
  reply.xselection.target = request->target;
  reply.xselection.property = property;
  reply.xselection.time = request->time;
  XSendEvent(display, request->requestor, False, NoEventMask, &reply);
  XFlush(display);
}

/* The clipboard's text as UTF8_STRING, or nothing. */
static void fetch_clipboard(void) {
  XConvertSelection(display, clipboard, utf8, fetched, window, CurrentTime);
  XFlush(display);
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type != SelectionNotify || event.xselection.selection != clipboard) continue;
    if (event.xselection.property == None) return;
    Atom type;
    int format;
    unsigned long count, left;
    unsigned char *data = NULL;
    if (XGetWindowProperty(display, window, fetched, 0, 1 << 24, True, AnyPropertyType, &type, &format, &count, &left,
                           &data) == Success && data) {
      free(saved);
      saved = malloc(count + 1);
      memcpy(saved, data, count);
      saved_length = count;
      XFree(data);
    }
    return;
  }
}

static void serve_clipboard(const XSelectionRequestEvent *request) {
  Atom property = request->property == None ? request->target : request->property;
  if (request->target == targets) {
    Atom list[2] = {targets, utf8};
    XChangeProperty(display, request->requestor, property, XA_ATOM, 32, PropModeReplace, (unsigned char *)list, 2);
  } else if (request->target == utf8 && saved) {
    XChangeProperty(display, request->requestor, property, utf8, 8, PropModeReplace, saved, (int)saved_length);
  } else {
    property = None;
  }
  answer(request, property);
}

int main(int argc, char **argv) {
  if (argc != 2 || (strcmp(argv[1], "save") && strcmp(argv[1], "silent"))) {
    fprintf(stderr, "usage: %s save|silent\n", argv[0]);
    return 2;
  }
  const int saving = strcmp(argv[1], "save") == 0;
  display = XOpenDisplay(NULL);
  if (!display) {
    fprintf(stderr, "cannot open the display\n");
    return 1;
  }
  window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  clipboard = XInternAtom(display, "CLIPBOARD", False);
  manager = XInternAtom(display, "CLIPBOARD_MANAGER", False);
  save_targets = XInternAtom(display, "SAVE_TARGETS", False);
  targets = XInternAtom(display, "TARGETS", False);
  utf8 = XInternAtom(display, "UTF8_STRING", False);
  fetched = XInternAtom(display, "CLIPBOARD_MANAGER_TOOL_DATA", False);
  XSetSelectionOwner(display, manager, window, CurrentTime);
  if (XGetSelectionOwner(display, manager) != window) {
    fprintf(stderr, "could not take CLIPBOARD_MANAGER\n");
    return 1;
  }
  printf("ready\n");
  fflush(stdout);
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type != SelectionRequest) continue;
    const XSelectionRequestEvent *request = &event.xselectionrequest;
    if (request->selection == clipboard) {
      serve_clipboard(request);
      continue;
    }
    if (request->selection != manager || request->target != save_targets) {
      answer(request, None);
      continue;
    }
    printf("request\n");
    fflush(stdout);
    if (!saving) continue;
    fetch_clipboard();
    printf("saved ");
    for (unsigned long i = 0; saved && i < saved_length; ++i) printf("%02x", saved[i]);
    printf("\n");
    fflush(stdout);
    XSetSelectionOwner(display, clipboard, window, CurrentTime);
    answer(request, request->property);
  }
}
