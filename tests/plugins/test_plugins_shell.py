#!/usr/bin/env python3
"""The clipboard-manager and notification plug-ins in the real shell under
Xvfb: a page writes a text that other programs read with xclip, under the
shell's targets; at the end of the run (window closed, or a restart) a
stand-in clipboard manager is handed the text; a silent manager, or one that
is not asked because another program took the clipboard, changes nothing of
the exit.  A stand-in notification service on the session bus records the
"Notify" calls that window.Notification causes."""

import json
import os
import shutil
import subprocess
import tempfile
import threading
import unittest

import ferrowind_harness as h

PAGE = """<!doctype html><html><body><script>
const I = window.__ZARVO_INTERNALS__;
const beacon = window.fetch.bind(window);
function report(name, value) {
  return beacon('/beacon/' + name, {method: 'POST', body: JSON.stringify(value)});
}
async function outcome(promise) {
  try { return {ok: await promise}; } catch (error) { return {error: error}; }
}
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
(async function () {
%s
})();
</script></body></html>"""

TEXT = "Grüße, clipboard\nsecond line\n"
WRITE = "report('written', await outcome(I.invoke('plugin:clipboard-manager|write_text', {text: %s})));" % json.dumps(TEXT)

EXPECTED_TARGETS = ["UTF8_STRING", "text/plain;charset=utf-8", "text/plain;charset=UTF-8", "TARGETS", "SAVE_TARGETS"]


class Tool:
    """A helper program whose output lines are collected as they come."""

    def __init__(self, session, argv):
        self.lines = []
        self._cond = threading.Condition()
        self.proc = subprocess.Popen(argv, env=session.shell_env(), stdin=subprocess.DEVNULL,
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, start_new_session=True)
        session._helpers.append(self.proc)
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        with self.proc.stdout:
            for line in self.proc.stdout:
                with self._cond:
                    self.lines.append(line.decode().rstrip("\n"))
                    self._cond.notify_all()

    def wait_for(self, prefix, timeout=h.DEFAULT_TIMEOUT):
        with self._cond:
            if not self._cond.wait_for(lambda: any(l.startswith(prefix) for l in self.lines), timeout):
                raise TimeoutError("no line %r (saw %r)" % (prefix, self.lines))
            return next(l for l in self.lines if l.startswith(prefix))

    def saw(self, prefix):
        with self._cond:
            return [l for l in self.lines if l.startswith(prefix)]


def tool_path(s, name):
    return os.path.join(s.config["build_dir"], "tests", "harness", name)


def xclip_out(s, *args):
    return subprocess.run(["xclip", "-o", "-selection", "clipboard", *args], env=s.shell_env(),
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=20)


class ClipboardOnX11(unittest.TestCase):
    def start(self, s, body):
        s.server.route("/", h.page(PAGE % body))
        shell = s.run_shell()
        return shell, s.wait_for_windows("Ferrowind", 1)[0]

    def test_other_programs_read_the_text_under_the_shells_targets_and_a_manager_keeps_it(self):
        with h.Session() as s:
            shell, window = self.start(s, WRITE)
            self.assertEqual(json.loads(s.server.wait_for_beacon("written")), {"ok": None})
            out = xclip_out(s)
            self.assertEqual(out.returncode, 0, out.stderr)
            self.assertEqual(out.stdout.decode(), TEXT)
            for target in ("UTF8_STRING", "text/plain;charset=utf-8", "text/plain;charset=UTF-8"):
                self.assertEqual(xclip_out(s, "-t", target).stdout.decode(), TEXT, target)
            self.assertEqual(xclip_out(s, "-t", "TARGETS").stdout.decode().split(), EXPECTED_TARGETS)
            for target in ("STRING", "TEXT"):
                refused = xclip_out(s, "-t", target)
                self.assertEqual(refused.stdout, b"", target)
                self.assertNotEqual(refused.returncode, 0, target)
            # PRIMARY is not the shell's.
            primary = subprocess.run(["xclip", "-o", "-selection", "primary"], env=s.shell_env(),
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=20)
            self.assertEqual(primary.stdout, b"")

            manager = Tool(s, [tool_path(s, "clipboard-manager-tool"), "save"])
            manager.wait_for("ready")
            s.close_window(window)
            self.assertEqual(shell.wait(), 0, shell.stderr)
            self.assertEqual(bytes.fromhex(manager.wait_for("saved ")[len("saved "):]).decode(), TEXT)
            # The manager serves the text once the shell is gone.
            self.assertEqual(xclip_out(s).stdout.decode(), TEXT)

    def test_the_hand_over_happens_before_a_restart(self):
        body = """
  if (sessionStorage.getItem('restarted')) { report('second-run', true); return; }
  sessionStorage.setItem('restarted', '1');
  """ + WRITE + """
  report('restart', await outcome(I.invoke('plugin:process|restart')));"""
        with h.Session() as s:
            manager = Tool(s, [tool_path(s, "clipboard-manager-tool"), "save"])
            manager.wait_for("ready")
            shell, _ = self.start(s, body)
            self.assertEqual(json.loads(s.server.wait_for_beacon("written")), {"ok": None})
            saved = manager.wait_for("saved ")
            self.assertEqual(bytes.fromhex(saved[len("saved "):]).decode(), TEXT)
            # sessionStorage does not outlive the process: the new one writes again.
            s.server.wait_for_request("/beacon/written", count=2)

    def test_a_silent_manager_and_a_taken_clipboard_still_end_the_run_normally(self):
        with h.Session() as s:
            silent = Tool(s, [tool_path(s, "clipboard-manager-tool"), "silent"])
            silent.wait_for("ready")
            shell, window = self.start(s, WRITE)
            s.server.wait_for_beacon("written")
            s.close_window(window)
            self.assertEqual(shell.wait(), 0, shell.stderr)
            self.assertEqual(len(silent.saw("request")), 1)

        with h.Session() as s:
            manager = Tool(s, [tool_path(s, "clipboard-manager-tool"), "save"])
            manager.wait_for("ready")
            shell, window = self.start(s, WRITE)
            s.server.wait_for_beacon("written")
            taker = subprocess.Popen(["xclip", "-i", "-selection", "clipboard", "-quiet"], env=s.shell_env(),
                                     stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                     start_new_session=True)
            s._helpers.append(taker)
            taker.stdin.write(b"other")
            taker.stdin.close()
            h.wait_until(lambda: xclip_out(s).stdout == b"other", what="xclip to own the clipboard")
            s.close_window(window)
            self.assertEqual(shell.wait(), 0, shell.stderr)
            self.assertEqual(manager.saw("request"), [])


class Compositor:
    """A headless compositor for the test, as an unprivileged user (sway
    refuses root) in a runtime folder of that user.  socket: its absolute
    path, for "WAYLAND_DISPLAY"."""

    UNPRIVILEGED = 65534

    def __init__(self, session, argv, socket_name, env=None):
        self.folder = tempfile.mkdtemp(prefix="ferrowind-compositor-")
        prefix = []
        if os.geteuid() == 0:
            os.chown(self.folder, self.UNPRIVILEGED, self.UNPRIVILEGED)
            prefix = ["setpriv", "--reuid=%d" % self.UNPRIVILEGED, "--regid=%d" % self.UNPRIVILEGED, "--clear-groups"]
        variables = {"XDG_RUNTIME_DIR": self.folder, "HOME": self.folder, "PATH": "/usr/bin:/bin"}
        variables.update(env or {})
        self.proc = subprocess.Popen(prefix + ["env", "-i"] + ["%s=%s" % kv for kv in variables.items()] + argv,
                                     cwd="/", stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL, start_new_session=True)
        session._helpers.append(self.proc)
        self.socket = os.path.join(self.folder, socket_name)
        h.wait_until(lambda: os.path.exists(self.socket), what="the compositor's socket")

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait(10)
        shutil.rmtree(self.folder, ignore_errors=True)


def sway(session):
    config = tempfile.NamedTemporaryFile("w", suffix=".sway", delete=False)
    config.close()
    os.chmod(config.name, 0o644)
    compositor = Compositor(session, ["sway", "-c", config.name], "wayland-1",
                            {"WLR_BACKENDS": "headless", "WLR_RENDERER": "pixman", "WLR_LIBINPUT_NO_DEVICES": "1"})
    os.unlink(config.name)
    return compositor


def weston(session):
    return Compositor(session, ["weston", "--backend=headless-backend.so", "--socket=wayland-w", "--idle-time=0"],
                      "wayland-w")


class ClipboardOnWayland(unittest.TestCase):
    """The shell's windows stay on X11; only the clipboard goes to the
    compositor that "WAYLAND_DISPLAY" names."""

    def write_with(self, s, compositor):
        s.server.route("/", h.page(PAGE % WRITE))
        shell = s.run_shell(env={"GDK_BACKEND": "x11", "WAYLAND_DISPLAY": compositor.socket})
        self.assertEqual(json.loads(s.server.wait_for_beacon("written")), {"ok": None})
        return shell

    def wl_paste(self, compositor, *args):
        return subprocess.run(["wl-paste", "--no-newline", *args],
                              env={"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "WAYLAND_DISPLAY": compositor.socket},
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=20)

    def test_with_data_control_the_compositor_serves_the_text_under_five_types(self):
        with h.Session() as s:
            compositor = sway(s)
            self.addCleanup(compositor.close)
            self.write_with(s, compositor)
            self.assertEqual(self.wl_paste(compositor).stdout.decode(), TEXT)
            types = self.wl_paste(compositor, "--list-types").stdout.decode().split("\n")
            self.assertEqual(sorted(t for t in types if t),
                             sorted(["text/plain", "text/plain;charset=utf-8", "STRING", "UTF8_STRING", "TEXT"]))
            for mime in ("STRING", "UTF8_STRING", "text/plain;charset=utf-8"):
                self.assertEqual(self.wl_paste(compositor, "--type", mime).stdout.decode(), TEXT, mime)
            # Nothing went to the X server.
            self.assertEqual(xclip_out(s).stdout, b"")

    def test_without_data_control_the_x11_clipboard_is_used(self):
        with h.Session() as s:
            compositor = weston(s)
            self.addCleanup(compositor.close)
            self.write_with(s, compositor)
            self.assertEqual(xclip_out(s).stdout.decode(), TEXT)


NOTIFY_PAGE = """
  await pause(300);
  const results = {permission: Notification.permission};
  try { Notification.permission = 'denied'; } catch (e) { results.assign = e.message; }
  results.show = await outcome(I.invoke('plugin:notification|show', {}));
  const mine = {body: 'B'};
  new Notification('T', mine);
  results.frozen = Object.isFrozen(mine) && mine.title === 'T';
  new Notification(undefined, {body: 'no title', sound: 'bell', icon: 'dialog-information'});
  report('notified', results);
"""


class Notifications(unittest.TestCase):
    def test_window_notification_reaches_the_desktop_service(self):
        with h.Session() as s:
            service = Tool(s, [tool_path(s, "notification-service")])
            service.wait_for("ready")
            s.server.route("/", h.page(PAGE % NOTIFY_PAGE))
            shell = s.run_shell()
            results = json.loads(s.server.wait_for_beacon("notified"))
            self.assertEqual(results, {"permission": "granted", "assign": "Readonly property",
                                       "show": {"error": "Command show not found"}, "frozen": True})
            name = os.path.basename(s.shell_path())
            h.wait_until(lambda: len(service.saw("Notify ")) >= 2, what="two Notify calls")
            calls = sorted(service.saw("Notify "))
            self.assertEqual(calls, sorted([
                "Notify ('%s', uint32 0, '%s', 'T', 'B', @as [], @a{sv} {}, -1)" % (name, name),
                "Notify ('%s', uint32 0, 'dialog-information', 'Ferrowind', 'no title', @as [], "
                "{'sound-name': <'bell'>}, -1)" % name,
            ]))
            self.assertTrue(shell.alive())

    def test_without_a_service_nothing_is_shown_or_printed(self):
        with h.Session() as s:
            s.server.route("/", h.page(PAGE % NOTIFY_PAGE))
            shell = s.run_shell()
            results = json.loads(s.server.wait_for_beacon("notified"))
            self.assertEqual(results["permission"], "granted")
            window = s.wait_for_windows("Ferrowind", 1)[0]
            s.close_window(window)
            self.assertEqual(shell.wait(), 0)
            self.assertNotIn("otif", shell.stderr + shell.stdout)


if __name__ == "__main__":
    h.main()
