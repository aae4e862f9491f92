#!/usr/bin/env python3
"""The harness itself: the https server with its test CA, the trust bundle
seen through the private mount namespace, the display and the session bus."""

import ssl
import subprocess
import sys
import unittest
import urllib.error
import urllib.request

import ferrowind_harness as h

# A window with size hints that prints the protocol message it is sent.
MAKE_WINDOW = r"""
import ctypes
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_int] * 2 + [ctypes.c_uint] * 3 + [ctypes.c_ulong] * 2
x.XCreateSimpleWindow.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XInternAtom.restype = ctypes.c_ulong
x.XStoreName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_char_p]
x.XSetWMProtocols.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong), ctypes.c_int]
x.XMapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
x.XFlush.argtypes = [ctypes.c_void_p]
class Hints(ctypes.Structure):
    _fields_ = [("flags", ctypes.c_long)] + [(n, ctypes.c_int) for n in
        ("x", "y", "w", "h", "min_w", "min_h", "max_w", "max_h", "wi", "hi", "a1", "a2", "a3", "a4", "bw", "bh", "g")]
x.XSetWMNormalHints.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(Hints)]
d = x.XOpenDisplay(None)
w = x.XCreateSimpleWindow(d, x.XDefaultRootWindow(d), 0, 0, 200, 100, 0, 0, 0)
x.XStoreName(d, w, b"harness-window")
hints = Hints(flags=1 << 4, min_w=150, min_h=80)
x.XSetWMNormalHints(d, w, ctypes.byref(hints))
delete = ctypes.c_ulong(x.XInternAtom(d, b"WM_DELETE_WINDOW", 0))
x.XSetWMProtocols(d, w, ctypes.byref(delete), 1)
x.XMapWindow(d, w)
x.XFlush(d)
event = (ctypes.c_long * 24)()
while True:
    x.XNextEvent(d, event)
    if (event[0] & 0xffffffff) == 33 and event[7] == delete.value:  # ClientMessage, data.l[0]
        print("WM_DELETE_WINDOW")
        break
"""


class HarnessTest(unittest.TestCase):
    def test_server_serves_routes_and_beacons_over_the_test_ca(self):
        with h.Session(display=False, dbus=False) as s:
            s.server.route("/", h.page("<p>hello</p>", {"X-Test": "1"}))
            context = ssl.create_default_context(cafile=s.certificates.ca_cert)
            with urllib.request.urlopen(s.server.origin + "/", context=context, timeout=30) as r:
                self.assertEqual(r.read(), b"<p>hello</p>")
                self.assertEqual(r.headers["X-Test"], "1")
            with self.assertRaises(urllib.error.HTTPError) as missing:
                urllib.request.urlopen(s.server.origin + "/nothing", context=context, timeout=30)
            self.assertEqual(missing.exception.code, 404)
            beacon = urllib.request.Request(s.server.origin + "/beacon/done", data=b"ok:42",
                                            method="POST")
            with urllib.request.urlopen(beacon, context=context, timeout=30) as r:
                self.assertEqual(r.status, 204)
            self.assertEqual(s.server.wait_for_beacon("done"), "ok:42")
            self.assertEqual(s.server.port, s.config["test_port"])
            self.assertGreaterEqual(s.server.connections, 3)
            # Without the test CA the certificate is refused.
            with self.assertRaises(urllib.error.URLError):
                urllib.request.urlopen(s.server.origin + "/", context=ssl.create_default_context(),
                                       timeout=30)

    def test_trust_bundle_is_private_to_the_started_program(self):
        with h.Session(display=False, dbus=False) as s:
            with open(s.certificates.ca_cert) as f:
                ca = f.read().strip()
            shell = s.run_shell(program="/bin/sh",
                                args=["-c", "cat " + h.SYSTEM_BUNDLE])
            self.assertEqual(shell.wait(), 0, shell.stderr)
            self.assertIn(ca, shell.stdout)
            with open(h.SYSTEM_BUNDLE) as f:
                self.assertNotIn(ca, f.read())

    def test_window_tool_on_a_plain_x_window(self):
        # xmessage-like: a bare window made by the tool's own library, so the
        # tool is checked without the shell.
        with h.Session(server=False, dbus=False) as s:
            maker = s.run_shell(program=sys.executable, trusted=False, args=["-c", MAKE_WINDOW])
            window = h.wait_until(lambda: s.windows("harness-window"), what="the window")[0]
            info = s.window_info(window)
            self.assertEqual((info["width"], info["height"], info["mapped"]), (200, 100, True))
            self.assertEqual(info["min_size"], [150, 80])
            self.assertIsNone(info["max_size"])
            self.assertEqual(info["icon_sizes"], [])
            self.assertIn((window, "harness-window"), s.mapped_top_levels())
            s.resize_window(window, 300, 120)
            h.wait_until(lambda: s.window_info(window)["width"] == 300, what="the resize")
            s.close_window(window)
            self.assertEqual(maker.wait(), 0, maker.stderr)
            self.assertEqual(maker.stdout.strip(), "WM_DELETE_WINDOW")

    def test_display_and_session_bus(self):
        with h.Session(server=False) as s:
            self.assertTrue(s.display.startswith(":"))
            self.assertEqual(s.windows("Ferrowind"), [])
            # The private bus has no service folders: nothing can be activated.
            out = subprocess.run(
                ["gdbus", "call", "--session", "--dest", "org.freedesktop.DBus",
                 "--object-path", "/org/freedesktop/DBus",
                 "--method", "org.freedesktop.DBus.ListActivatableNames"],
                env=s.shell_env(), stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=30)
            self.assertEqual(out.returncode, 0, out.stderr)
            self.assertEqual(out.stdout.decode().strip(), "(['org.freedesktop.DBus'],)")


if __name__ == "__main__":
    h.main()
