#!/usr/bin/env python3
"""The window and web-view commands in the real shell under Xvfb, called by a
page of the origin: answers against what the X server reports (at scale 1
and 2), targets and argument errors, "theme" against a stand-in portal, the
launcher badge against a stub library; and, with openbox managing the
display, maximize by a double click on a drag region, unminimize and focus."""

import json
import os
import subprocess
import time
import unittest

import ferrowind_harness as h

PORTAL_STANDIN = os.environ["PORTAL_STANDIN"]
UNITY_STUB_DIR = os.environ["UNITY_STUB_DIR"]

PAGE_HEAD = """<!doctype html><html><body style="margin:0">%s<script>
const I = window.__ZARVO_INTERNALS__;
function report(name, value) {
  return fetch('/beacon/' + name, {method: 'POST', body: JSON.stringify(value)});
}
async function run(command, args) {
  try {
    return {ok: await I.invoke(command, args || {})};
  } catch (error) {
    return {error: error};
  }
}
async function runAll(calls) {
  const out = [];
  for (const [command, args] of calls) out.push(await run(command, args));
  return out;
}
window.addEventListener('error', function (e) { report('page-error', String(e.message)); });
"""
PAGE_TAIL = "</script></body></html>"


def page(script, body=""):
    return h.page(PAGE_HEAD % body + script + PAGE_TAIL)


def calls_page(calls, extra=""):
    """A page that runs the calls one after another and reports the answers
    under "answers", with its own view of its size under "view"."""
    return page("""
(async function () {
  const answers = await runAll(%s);
  await report('view', {width: innerWidth * devicePixelRatio, height: innerHeight * devicePixelRatio});
  await report('answers', answers);
  %s
})();
""" % (json.dumps(calls), extra))


def beacon(s, name, timeout=h.DEFAULT_TIMEOUT):
    return json.loads(s.server.wait_for_beacon(name, timeout))


W = "plugin:window|"
V = "plugin:webview|"

QUERIES = [
    "scale_factor", "inner_position", "outer_position", "inner_size", "outer_size", "is_fullscreen",
    "is_minimized", "is_maximized", "is_decorated", "is_resizable", "is_maximizable", "is_minimizable",
    "is_closable", "is_visible", "is_enabled", "is_always_on_top", "title", "theme", "get_all_windows",
    "current_monitor", "primary_monitor", "available_monitors", "cursor_position",
]
EXTRA = [
    (W + "monitor_from_point", {"x": 10.7, "y": 20}),
    (W + "monitor_from_point", {"x": 1e12, "y": -1e12}),
    (V + "get_all_webviews", {}),
    (V + "webview_position", {}),
    (V + "webview_size", {}),
    (V + "webview_size", {"label": "main"}),
]
ERRORS = [
    ((W + "inner_size", {"label": "nope"}), "window not found"),
    ((W + "title", {"label": 5}),
     "invalid args `label` for command `title`: invalid type: integer `5`, expected a string"),
    ((V + "webview_size", {"label": "nope"}), "webview not found"),
    ((W + "monitor_from_point", {"x": 1}),
     "invalid args `y` for command `monitor_from_point`: command monitor_from_point missing required key y"),
    # A page's 3.0 is the number 3 once written as JSON; a fraction shows the refusal.
    ((W + "set_badge_count", {"value": 3.5}),
     "invalid args `value` for command `set_badge_count`: invalid type: floating point `3.5`, expected i64"),
    ((W + "activity_name", {}), "Command activity_name not found"),
    ((W + "scene_identifier", {}), "Command scene_identifier not found"),
    ((V + "internal_toggle_devtools", {}), "Command internal_toggle_devtools not found"),
    ((W + "set_title", {"title": "x"}), "Command plugin:window|set_title not allowed by ACL"),
]


def xdotool(s, *args):
    return subprocess.run(["xdotool", *args], env=s.shell_env(), check=True,
                          stdout=subprocess.PIPE).stdout.decode()


def xdotool_search(s, name):
    """Ids (as 0x text) of the visible windows whose name matches."""
    result = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name], env=s.shell_env(),
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    return ["0x%x" % int(w) for w in result.stdout.split()] or None


def root_size(s):
    out = subprocess.run(["xwininfo", "-root"], env=s.shell_env(), check=True,
                         stdout=subprocess.PIPE).stdout.decode()
    fields = dict(line.strip().split(": ", 1) for line in out.splitlines() if ": " in line)
    return int(fields["Width"]), int(fields["Height"])


def xprop(s, *args):
    return subprocess.run(["xprop", *args], env=s.shell_env(), stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL).stdout.decode()


def read_lines(path):
    with open(path) as f:
        return f.read().splitlines()


def ok(answer):
    assert "ok" in answer, answer
    return answer["ok"]


class WindowCommandsTest(unittest.TestCase):
    def test_queries_match_the_x_server(self):
        for scale in (1, 2):
            with self.subTest(scale=scale), h.Session(scale=scale) as s:
                xdotool(s, "mousemove", "123", "45")
                calls = [(W + q, {}) for q in QUERIES] + EXTRA + [c for c, _ in ERRORS]
                s.server.route("/", calls_page(calls))
                shell = s.run_shell()
                window = s.wait_for_windows()[0]
                answers = beacon(s, "answers")
                view = beacon(s, "view")
                info = s.window_info(window)
                got = dict(zip(QUERIES, (ok(a) for a in answers[:len(QUERIES)])))

                self.assertEqual(got["scale_factor"], scale)
                for key in ("inner", "outer"):
                    self.assertEqual(got[key + "_position"], {"x": info["x"], "y": info["y"]})
                    self.assertEqual(got[key + "_size"], {"width": info["width"], "height": info["height"]})
                self.assertEqual(got["title"], info["name"])
                self.assertEqual(got["title"], "Ferrowind")
                flags = {k: got[k] for k in got if k.startswith("is_")}
                self.assertEqual(flags, {
                    "is_fullscreen": False, "is_minimized": False, "is_maximized": False,
                    "is_decorated": True, "is_resizable": True, "is_maximizable": True,
                    "is_minimizable": True, "is_closable": True, "is_visible": True, "is_enabled": True,
                    "is_always_on_top": False})
                self.assertEqual(got["theme"], "light")  # no portal on the bus
                self.assertEqual(got["get_all_windows"], ["main"])

                width, height = root_size(s)
                monitors = got["available_monitors"]
                self.assertEqual(len(monitors), 1)
                monitor = monitors[0]
                self.assertEqual(list(monitor), ["name", "size", "position", "workArea", "scaleFactor"])
                self.assertEqual(monitor["size"], {"width": width, "height": height})
                self.assertEqual(monitor["position"], {"x": 0, "y": 0})
                self.assertEqual(monitor["workArea"], {"position": {"x": 0, "y": 0},
                                                       "size": {"width": width, "height": height}})
                self.assertEqual(monitor["scaleFactor"], scale)
                self.assertEqual(got["current_monitor"], monitor)
                self.assertEqual(got["primary_monitor"], monitor)
                self.assertEqual(got["cursor_position"], {"x": 123, "y": 45})

                extra = [ok(a) for a in answers[len(QUERIES):len(QUERIES) + len(EXTRA)]]
                self.assertEqual(extra[0], monitor)
                self.assertEqual(extra[1], monitor)  # the nearest monitor
                self.assertEqual(extra[2], [{"windowLabel": "main", "label": "main"}])
                self.assertEqual(extra[3], {"x": 0, "y": 0})
                self.assertEqual(extra[4], {"width": view["width"], "height": view["height"]})
                self.assertEqual(extra[5], extra[4])

                errors = answers[len(QUERIES) + len(EXTRA):]
                self.assertEqual(errors, [{"error": text} for _, text in ERRORS])
                self.assertEqual(s.server.requests_for("/beacon/page-error"), [])
                s.close_window(window)
                self.assertEqual(shell.wait(), 0, shell.stderr)

    def test_theme_asks_the_portal_each_time(self):
        cases = [("dark", "dark"), ("light", "light"), ("silent", "light"), (None, "light")]
        for mode, theme in cases:
            with self.subTest(portal=mode), h.Session() as s:
                record = os.path.join(s.tmp, "portal.log")
                if mode:
                    s.start_helper([PORTAL_STANDIN, mode, record])
                    h.wait_until(lambda: os.path.exists(record) and "owned" in read_lines(record),
                                 what="the stand-in portal")
                s.server.route("/", page("""
(async function () {
  const first = Date.now();
  const a = await run('plugin:window|theme');
  const second = Date.now();
  const b = await run('plugin:window|theme');
  report('theme', {answers: [a, b], ms: [second - first, Date.now() - second]});
})();
"""))
                shell = s.run_shell()
                window = s.wait_for_windows()[0]
                got = beacon(s, "theme", timeout=h.DEFAULT_TIMEOUT + 15)
                self.assertEqual(got["answers"], [{"ok": theme}, {"ok": theme}])
                if mode == "silent":
                    for ms in got["ms"]:
                        self.assertGreaterEqual(ms, 4500)
                if mode:
                    reads = [line for line in read_lines(record) if line.startswith("Read")]
                    # The window's creation reads it once, then each call afresh.
                    self.assertEqual(reads, ["Read org.freedesktop.appearance color-scheme"] * 3)
                s.close_window(window)
                self.assertEqual(shell.wait(), 0, shell.stderr)

    def test_badge_count_through_the_launcher_library(self):
        calls = [(W + "set_badge_count", {"value": 4}), (W + "set_badge_count", {}),
                 (W + "set_badge_count", {"value": -42})]
        for stub in (True, False):
            with self.subTest(stub=stub), h.Session() as s:
                log = os.path.join(s.tmp, "unity.log")
                env = {"LD_LIBRARY_PATH": UNITY_STUB_DIR, "UNITY_STUB_LOG": log} if stub else None
                # The last call is a query: it reaches the main thread after the badge requests.
                s.server.route("/", calls_page(calls + [(W + "title", {})]))
                shell = s.run_shell(env=env)
                window = s.wait_for_windows()[0]
                answers = beacon(s, "answers")
                self.assertEqual(answers, [{"ok": None}] * 3 + [{"ok": "Ferrowind"}])
                if stub:
                    self.assertEqual(read_lines(log), [
                        "inspector_get_default",
                        "get_unity_running inspector",
                        "entry_get_for_desktop_id Ferrowind.desktop",
                        "set_count entry 4", "set_count_visible entry 1",
                        "get_unity_running inspector",
                        "set_count entry 0", "set_count_visible entry 0",
                        "get_unity_running inspector",
                        "set_count entry -42", "set_count_visible entry 1",
                    ])
                else:
                    self.assertFalse(os.path.exists(log))
                s.close_window(window)
                self.assertEqual(shell.wait(), 0, shell.stderr)


# The page follows its window's state: a double click on the bar toggles
# maximize, a minimized window is brought back, a window that loses the focus
# takes it back.  Each change is reported once.
MANAGED_PAGE = page("""
(async function () {
  const seen = {};
  async function state() {
    const [max, min, focus] = await runAll([['plugin:window|is_maximized'], ['plugin:window|is_minimized'],
                                            ['plugin:window|is_focused']]);
    return {maximized: max.ok, minimized: min.ok, focused: focus.ok};
  }
  let last = await state();
  report('ready', last);
  for (;;) {
    await new Promise(r => setTimeout(r, 100));
    const now = await state();
    for (const key of Object.keys(now)) {
      if (now[key] !== last[key]) {
        const name = key + '-' + now[key];
        seen[name] = (seen[name] || 0) + 1;
        report(name + '-' + seen[name], now);
      }
    }
    if (now.minimized && !last.minimized) report('unminimize', await run('plugin:window|unminimize'));
    if (!now.focused && last.focused && !now.minimized) report('set_focus', await run('plugin:window|set_focus'));
    last = now;
  }
})();
""", body='<div id="bar" data-zarvo-drag-region style="height:120px;background:#333"></div>'
         '<p id="text" style="margin:0;padding:8px">text</p>')


class ManagedWindowTest(unittest.TestCase):
    def net_state(self, s, window):
        return xprop(s, "-id", window, "_NET_WM_STATE")

    def active_window(self, s):
        out = xprop(s, "-root", "_NET_ACTIVE_WINDOW")
        return int(out.rsplit(" ", 1)[-1], 16) if "window id" in out else None

    def test_maximize_unminimize_and_focus_with_a_window_manager(self):
        with h.Session() as s:
            s.start_helper(["openbox", "--sm-disable"])
            h.wait_until(lambda: "window id" in xprop(s, "-root", "_NET_SUPPORTING_WM_CHECK"),
                         what="openbox on the display")
            # Mapped before the shell, so that its own first focus is over.
            s.start_helper(["xmessage", "-title", "other", "other program"])
            other = h.wait_until(lambda: xdotool_search(s, "^other$"), what="the xmessage window")[0]
            s.server.route("/", MANAGED_PAGE)
            shell = s.run_shell()
            # Reparented by the window manager: found by name anywhere in the tree.
            window = h.wait_until(lambda: xdotool_search(s, "^Ferrowind$"), what="the shell's window")[0]
            ready = beacon(s, "ready")
            self.assertEqual(ready["maximized"], False)
            h.wait_until(lambda: self.active_window(s) == int(window, 16), what="the shell's window active")

            def geometry():
                return xdotool(s, "getwindowgeometry", window)

            # A single press on the drag region asks to start dragging, which
            # is not granted: the window stays where it is.  A double click on
            # the unmarked text does nothing either.
            before = geometry()
            xdotool(s, "mousemove", "--window", window, "300", "60")
            xdotool(s, "mousedown", "1", "mousemove_relative", "--", "80", "40", "mouseup", "1")
            xdotool(s, "mousemove", "--window", window, "20", "140")
            xdotool(s, "click", "--repeat", "2", "--delay", "80", "1")
            # Past the double-click time, so the next presses count from one.
            time.sleep(1.0)
            self.assertEqual(geometry(), before)
            self.assertNotIn("_NET_WM_STATE_MAXIMIZED_VERT", self.net_state(s, window))

            # A double click on the drag region.
            xdotool(s, "mousemove", "--window", window, "300", "60")
            xdotool(s, "click", "--repeat", "2", "--delay", "80", "1")
            h.wait_until(lambda: "_NET_WM_STATE_MAXIMIZED_VERT" in self.net_state(s, window),
                         what="the window maximized")
            self.assertTrue(beacon(s, "maximized-true-1")["maximized"])
            # And back, on the bar where the maximized window now has it, once
            # the double-click time has passed (else these are clicks 3 and 4).
            time.sleep(1.0)
            xdotool(s, "mousemove", "--window", window, "300", "60")
            xdotool(s, "click", "--repeat", "2", "--delay", "80", "1")
            h.wait_until(lambda: "_NET_WM_STATE_MAXIMIZED_VERT" not in self.net_state(s, window),
                         what="the window restored")
            self.assertFalse(beacon(s, "maximized-false-1")["maximized"])

            # The other program takes the focus; the page takes it back.
            gained = len(s.server.requests_for("/beacon/focused-true-1"))
            xdotool(s, "windowactivate", other)
            self.assertFalse(beacon(s, "focused-false-1")["focused"])
            self.assertEqual(beacon(s, "set_focus"), {"ok": None})
            h.wait_until(lambda: self.active_window(s) == int(window, 16), what="the focus back on the shell")
            self.assertTrue(beacon(s, "focused-true-%d" % (gained + 1))["focused"])

            # Minimized from outside: the page brings it back.
            xdotool(s, "windowminimize", window)
            self.assertTrue(beacon(s, "minimized-true-1")["minimized"])
            self.assertEqual(beacon(s, "unminimize"), {"ok": None})
            self.assertFalse(beacon(s, "minimized-false-1")["minimized"])
            h.wait_until(lambda: "_NET_WM_STATE_HIDDEN" not in self.net_state(s, window),
                         what="the window shown again")
            self.assertEqual(s.server.requests_for("/beacon/page-error"), [])
            s.close_window(window)
            self.assertEqual(shell.wait(), 0, shell.stderr)


if __name__ == "__main__":
    h.main()
