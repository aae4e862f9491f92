#!/usr/bin/env python3
"""The opener in the real shell, from a page of the origin: "open_url"
within the scope through recording stand-in launchers on PATH (Debian's gio
and xdg-open are never reached), refusals that launch nothing, the last
start error with no launcher at all, link clicks routed by the page script
(xdotool), and "reveal_item_in_dir" to a stand-in file manager and, without
one, to a stand-in portal on the test bus."""

import json
import os
import shutil
import subprocess
import threading
import unittest

import ferrowind_harness as h

STAND_IN = os.environ.get("OPENER_DESKTOP_STAND_IN", "")

LAUNCHER = """#!%s
import json, os, sys
with open(%r, "a") as log:
    log.write(json.dumps([os.path.basename(sys.argv[0])] + sys.argv[1:]) + "\\n")
"""

PAGE = """<!doctype html><html><head><style>
a { position: absolute; left: 0; width: 400px; height: 100px; display: block; }
</style></head><body>
<a id="next" href="/next" style="top: 0">next</a>
<a id="external" href="/external" target="_blank" style="top: 150px">external</a>
<script>
const I = window.__ZARVO_INTERNALS__;
const FILES = %s;
function report(name, value) {
  return fetch('/beacon/' + name, {method: 'POST', body: JSON.stringify(value)});
}
async function outcome(promise) {
  try { return {ok: await promise}; } catch (error) { return {error: error}; }
}
const open = (args) => outcome(I.invoke('plugin:opener|open_url', args));
const reveal = (paths) => outcome(I.invoke('plugin:opener|reveal_item_in_dir', {paths: paths}));
(async function () {
  const origin = location.origin;
  await report('open-url', {
    https: await open({url: origin + '/opened?a=1'}),
    upper: await open({url: 'HTTPS://example.com/'}),
    file: await open({url: 'file:///etc/passwd'}),
    script: await open({url: 'javascript:1'}),
    withProgram: await open({url: origin + '/with', with: 'firefox'}),
  });
  await report('reveal-fm', {
    shown: await reveal(FILES.shown),
    missing: await reveal([FILES.missing]),
  });
  await fetch('/step/portal');
  await report('reveal-portal', {shown: await reveal(FILES.shown)});
  await report('clicks', true);
  await fetch('/step/no-launcher');
  await report('no-launcher', await open({url: origin + '/none'}));
})();
</script></body></html>"""


class Gate:
    """A route that holds the page's request until the test opens it."""

    def __init__(self):
        self.event = threading.Event()

    def __call__(self, request):
        self.event.wait(h.DEFAULT_TIMEOUT)
        return h.Response(204, b"", content_type=None)


def beacon(s, name):
    return json.loads(s.server.wait_for_beacon(name))


def read_text(path):
    with open(path) as f:
        return f.read()


def read_lines(path):
    if not os.path.exists(path):
        return []
    with open(path) as f:
        return [json.loads(line) for line in f if line.strip()]


class OpenerShellTest(unittest.TestCase):
    def start_stand_in(self, s, role, record):
        proc = s.start_helper([STAND_IN, role, record])
        # The stand-in prints "ready" into its log once it owns its name.
        log = s._logs[-1].name
        h.wait_until(lambda: "ready" in read_text(log), what=role + " stand-in")
        return proc

    def test_urls_links_and_folders(self):
        with h.Session() as s:
            launchers = os.path.join(s.tmp, "launchers")
            os.makedirs(launchers)
            launched = os.path.join(s.tmp, "launched.log")
            for name in ("xdg-open", "gio", "gnome-open", "kde-open"):
                path = os.path.join(launchers, name)
                with open(path, "w") as f:
                    f.write(LAUNCHER % (shutil.which("python3"), launched))
                os.chmod(path, 0o755)

            folder = os.path.join(s.tmp, "files")
            os.makedirs(os.path.join(folder, "sub"))
            for name in ("a b.txt", "c%.txt"):
                open(os.path.join(folder, name), "w").close()
            files = {
                "shown": [os.path.join(folder, "sub", "..", "a b.txt"), os.path.join(folder, "c%.txt")],
                "missing": os.path.join(folder, "missing.txt"),
            }
            fm_record = os.path.join(s.tmp, "file-manager.log")
            portal_record = os.path.join(s.tmp, "portal.log")
            file_manager = self.start_stand_in(s, "file-manager", fm_record)

            portal_gate, launcher_gate = Gate(), Gate()
            s.server.route("/", h.page(PAGE % json.dumps(files)))
            s.server.route("/step/portal", portal_gate)
            s.server.route("/step/no-launcher", launcher_gate)
            s.server.route("/next", h.page("<p>next</p>"))
            origin = s.server.origin
            shell = s.run_shell(env={"PATH": launchers})
            window = s.wait_for_windows()[0]

            # open_url: the first stand-in gets the URL; refusals launch nothing.
            results = beacon(s, "open-url")
            self.assertEqual(results["https"], {"ok": None})
            self.assertEqual(results["upper"], {"error": "Not allowed to open url HTTPS://example.com/"})
            self.assertEqual(results["file"], {"error": "Not allowed to open url file:///etc/passwd"})
            self.assertEqual(results["script"], {"error": "Not allowed to open url javascript:1"})
            self.assertEqual(results["withProgram"],
                             {"error": "Not allowed to open url %s/with with firefox" % origin})
            h.wait_until(lambda: read_lines(launched), what="the launcher")
            self.assertEqual(read_lines(launched), [["xdg-open", origin + "/opened?a=1"]])

            # reveal_item_in_dir: canonical paths as percent-encoded file URIs.
            results = beacon(s, "reveal-fm")
            self.assertEqual(results["shown"], {"ok": None})
            self.assertEqual(results["missing"], {"error": "No such file or directory"})
            real = os.path.realpath(folder)
            self.assertEqual(read_lines(fm_record), [{
                "method": "ShowItems",
                "uris": ["file://%s/a%%20b.txt" % real, "file://%s/c%%25.txt" % real],
                "startup_id": ""}])

            # Without a file manager the portal gets the first path.
            file_manager.kill()
            file_manager.wait(10)
            self.start_stand_in(s, "portal", portal_record)
            portal_gate.event.set()
            self.assertEqual(beacon(s, "reveal-portal"), {"shown": {"ok": None}})
            self.assertEqual(read_lines(portal_record), [{
                "method": "OpenDirectory", "parent_window": "",
                "fd": {"path": os.path.join(real, "a b.txt"), "o_path": True}, "options": 0}])
            self.assertEqual(len(read_lines(fm_record)), 1)

            # Clicks: Ctrl on a same-window link and a "_blank" link go to
            # the launcher, and the page stays.
            beacon(s, "clicks")
            env = s.shell_env()
            xdotool = lambda *args: subprocess.run(["xdotool", *args], env=env, check=True)
            xdotool("mousemove", "--window", window, "50", "50", "keydown", "ctrl", "click", "1", "keyup", "ctrl")
            xdotool("mousemove", "--window", window, "50", "200", "click", "1")
            h.wait_until(lambda: len(read_lines(launched)) >= 3, what="the clicked links")
            self.assertEqual(read_lines(launched)[1:],
                             [["xdg-open", origin + "/next"], ["xdg-open", origin + "/external"]])
            self.assertEqual(s.server.requests_for("/next"), [])
            self.assertEqual(s.server.requests_for("/external"), [])

            # No launcher at all: the last start error.
            for name in os.listdir(launchers):
                os.remove(os.path.join(launchers, name))
            launcher_gate.event.set()
            self.assertEqual(beacon(s, "no-launcher"), {"error": "No such file or directory"})
            self.assertEqual(len(read_lines(launched)), 3)

            # A plain click on the same-origin link navigates the view.
            xdotool("mousemove", "--window", window, "50", "50", "click", "1")
            s.server.wait_for_request("/next")
            self.assertEqual(len(read_lines(launched)), 3)
            s.close_window(window)
            self.assertEqual(shell.wait(), 0, shell.stderr)


if __name__ == "__main__":
    h.main()
