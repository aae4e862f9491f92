#!/usr/bin/env python3
"""The harness itself: the https server with its test CA, the trust bundle
seen through the private mount namespace, the display and the session bus."""

import json
import os
import ssl
import subprocess
import unittest
import urllib.error
import urllib.request

import ferrowind_harness as h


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
