#!/usr/bin/env python3
"""Events in the real shell under Xvfb at GDK_SCALE=2, on a page of the
origin: emit and listen in one page, unlisten, the argument error of
"unlisten", "zarvo://resize" in physical pixels, and closing taken over by a
"zarvo://close-requested" listener, across a reload, until "unlisten"; no
"zarvo://theme-changed" when the desktop's colour scheme changes."""

import json
import subprocess
import unittest

import ferrowind_harness as h

# Page helpers: calls through the bridge, results posted to /beacon/<name>.
PAGE_HEAD = """<!doctype html><html><body><script>
const I = window.__ZARVO_INTERNALS__;
function report(name, value) {
  return fetch('/beacon/' + name, {method: 'POST', body: JSON.stringify(value)});
}
function call(cmd, args) { return I.invoke('plugin:event|' + cmd, args); }
function listen(event, target, fn) {
  return call('listen', {event: event, target: target, handler: I.transformCallback(fn)});
}
window.addEventListener('error', function (e) { report('page-error', String(e.message)); });
"""
PAGE_TAIL = "</script></body></html>"


def page(body):
    return h.page(PAGE_HEAD + body + PAGE_TAIL)


EMIT_PAGE = page("""
(async function () {
  let pings = [];
  const pingId = await listen('ping', {kind: 'Any'}, function (e) {
    pings.push(e);
    report('ping-' + pings.length, e);
  });
  await listen('pong', {kind: 'Any'}, async function (e) {
    report('pong', {pings: pings.length});
  });
  await listen('zarvo://resize', {kind: 'Window', label: 'main'}, function (e) {
    report('resize-' + e.payload.width + 'x' + e.payload.height, e);
  });
  report('ready', pingId);
  await call('emit', {event: 'ping', payload: {n: 1}});
  await call('unlisten', {event: 'ping', eventId: pingId});
  await call('emit', {event: 'ping', payload: {n: 2}});
  await call('emit', {event: 'pong'});
  try {
    await call('unlisten', {event: 'ping'});
    report('unlisten-error', null);
  } catch (error) {
    report('unlisten-error', error);
  }
})();
""")

# First load: listen for the close request; after it, reload.  The reloaded
# page does not listen for it again; on the next resize it unlistens the old id.
CLOSE_PAGE = page("""
(async function () {
  if (!sessionStorage.getItem('closeId')) {
    const id = await listen('zarvo://close-requested', {kind: 'Window', label: 'main'}, function (e) {
      report('close-requested', e).then(function () { location.reload(); });
    });
    sessionStorage.setItem('closeId', String(id));
    report('listening', id);
    return;
  }
  const oldId = Number(sessionStorage.getItem('closeId'));
  await listen('zarvo://resize', {kind: 'Any'}, async function (e) {
    await call('unlisten', {event: 'zarvo://close-requested', eventId: oldId});
    report('unlistened', {oldId: oldId, width: e.payload.width});
  });
  report('reloaded', oldId);
})();
""")

ANY_CLOSE_PAGE = page("""
(async function () {
  const id = await listen('zarvo://close-requested', {kind: 'Any'}, function (e) { report('close-any', e); });
  report('listening', id);
})();
""")

# Counts theme events; once the page itself sees the dark scheme, one more
# emission through the shell shows that nothing was still on its way.
THEME_PAGE = page("""
(async function () {
  let themes = 0;
  await listen('zarvo://theme-changed', {kind: 'Any'}, function () { themes++; });
  await listen('zarvo://theme-changed', {kind: 'Window', label: 'main'}, function () { themes++; });
  await listen('after', {kind: 'Any'}, function () { report('themes', themes); });
  const dark = matchMedia('(prefers-color-scheme: dark)');
  dark.addEventListener('change', function () {
    if (dark.matches) call('emit', {event: 'after'});
  });
  report('listening', dark.matches);
})();
""")


def beacon(s, name):
    return json.loads(s.server.wait_for_beacon(name))


class EventsTest(unittest.TestCase):
    def test_emit_unlisten_argument_error_and_resize(self):
        with h.Session(scale=2) as s:
            s.server.route("/", EMIT_PAGE)
            shell = s.run_shell()
            window = s.wait_for_windows()[0]
            ping_id = beacon(s, "ready")
            self.assertEqual(ping_id, 0)  # the first listener of the run
            first = beacon(s, "ping-1")
            self.assertEqual(first, {"event": "ping", "payload": {"n": 1}, "id": 0})
            # "pong" was emitted after the second "ping": the page had seen one.
            self.assertEqual(beacon(s, "pong"), {"pings": 1})
            self.assertEqual(s.server.requests_for("/beacon/ping-2"), [])
            self.assertEqual(
                beacon(s, "unlisten-error"),
                "invalid args `eventId` for command `unlisten`: command unlisten missing required key eventId")

            s.resize_window(window, 1400, 1000)  # device pixels: 700 x 500 logical at scale 2
            resized = beacon(s, "resize-1400x1000")
            self.assertEqual(resized["payload"], {"width": 1400, "height": 1000})
            self.assertEqual(resized["event"], "zarvo://resize")
            self.assertEqual(s.server.requests_for("/beacon/page-error"), [])

            s.close_window(window)
            self.assertEqual(shell.wait(), 0, shell.stderr)

    def test_close_taken_over_across_reload_until_unlisten(self):
        with h.Session(scale=2) as s:
            s.server.route("/", CLOSE_PAGE)
            shell = s.run_shell()
            window = s.wait_for_windows()[0]
            close_id = beacon(s, "listening")

            s.close_window(window)
            self.assertEqual(beacon(s, "close-requested"),
                             {"event": "zarvo://close-requested", "payload": None, "id": close_id})
            self.assertEqual(beacon(s, "reloaded"), close_id)
            self.assertTrue(shell.alive())
            self.assertEqual(s.windows(), [window])

            # Closing again: the reloaded page did not listen, yet the record of
            # the old page keeps the window open.  The resize after it is the
            # sentinel: X events are handled in order.
            s.close_window(window)
            s.resize_window(window, 1500, 1100)
            self.assertEqual(beacon(s, "unlistened"), {"oldId": close_id, "width": 1500})
            self.assertTrue(shell.alive())
            self.assertEqual(s.windows(), [window])
            self.assertEqual(len(s.server.requests_for("/beacon/close-requested")), 1)

            # Unlistened: now the close goes through and the run ends cleanly.
            s.close_window(window)
            self.assertEqual(shell.wait(), 0, shell.stderr)

    def test_colour_scheme_change_sends_no_theme_event(self):
        with h.Session(scale=2) as s:
            s.server.route("/", THEME_PAGE)
            shell = s.run_shell()
            window = s.wait_for_windows()[0]
            self.assertEqual(beacon(s, "listening"), False)  # no portal: light
            # What the desktop portal says when the user picks the dark scheme.
            subprocess.run(["gdbus", "emit", "--session", "--object-path", "/org/freedesktop/portal/desktop",
                            "--signal", "org.freedesktop.portal.Settings.SettingChanged",
                            "'org.freedesktop.appearance'", "'color-scheme'", "<uint32 1>"],
                           env=s.shell_env(), check=True, stdout=subprocess.DEVNULL)
            self.assertEqual(beacon(s, "themes"), 0)
            s.close_window(window)
            self.assertEqual(shell.wait(), 0, shell.stderr)

    def test_any_listener_does_not_keep_the_window_open(self):
        with h.Session(scale=2) as s:
            s.server.route("/", ANY_CLOSE_PAGE)
            shell = s.run_shell()
            window = s.wait_for_windows()[0]
            beacon(s, "listening")
            s.close_window(window)
            self.assertEqual(shell.wait(), 0, shell.stderr)
            self.assertEqual(shell.stdout, "")


if __name__ == "__main__":
    h.main()
