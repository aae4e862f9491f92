#!/usr/bin/env python3
"""The main window under Xvfb: what a window manager sees of it, its colour
before the page paints, the page it loads, where the view keeps its data, and
how the run ends."""

import os
import stat
import threading
import unittest

import ferrowind_harness as h

LOADED_PAGE = ("<!doctype html><html><body style='background:#ffffff'>loaded<script>"
               + h.beacon_script("loaded", "location.href + ' ' + document.cookie")
               + "</script></body></html>")


def held_page(release, html):
    """Answers "/" only once release is set: until then nothing can paint."""
    def handler(request):
        release.wait(h.DEFAULT_TIMEOUT)
        return h.Response(200, html)
    return handler


class MainWindowTest(unittest.TestCase):
    def close_and_expect_clean_exit(self, s, shell, window):
        s.close_window(window)
        self.assertEqual(shell.wait(), 0, shell.stderr)
        self.assertEqual(shell.stdout, "")

    def test_window_geometry_icon_background_and_page(self):
        with h.Session() as s:
            release = threading.Event()
            s.server.route("/", held_page(release, LOADED_PAGE))
            try:
                shell = s.run_shell()
                request = s.server.wait_for_request("/")
                self.assertEqual(request.method, "GET")
                windows = s.wait_for_windows("Ferrowind", 1)
                self.assertEqual(s.mapped_top_levels(), [(windows[0], "Ferrowind")])
                info = s.window_info(windows[0])
                self.assertTrue(info["mapped"])
                self.assertEqual((info["width"], info["height"]), (1280, 860))
                self.assertEqual(info["min_size"], [480, 480])
                self.assertIsNone(info["max_size"])
                self.assertIn([32, 32], info["icon_sizes"])
                # The page has not been answered yet, so this is the shell's
                # own colour, in the middle of the view and near its edge.
                for x, y in ((640, 430), (5, 855)):
                    h.wait_until(lambda: s.pixel(windows[0], x, y) == "#121212",
                                 what="the background colour at %d,%d" % (x, y))
            finally:
                release.set()
            beacon = s.server.wait_for_beacon("loaded")
            self.assertTrue(beacon.startswith(s.server.origin + "/"), beacon)
            # Once painted, the page's own white shows at the same place.
            h.wait_until(lambda: s.pixel(windows[0], 640, 430) == "#ffffff",
                         what="the page's colour")
            self.assertEqual(s.windows("Ferrowind"), windows)
            self.close_and_expect_clean_exit(s, shell, windows[0])

    def test_cookie_kept_across_runs(self):
        with h.Session() as s:
            def root(request):
                headers = {}
                if "fw_session=kept" not in (request.header("Cookie") or ""):
                    headers["Set-Cookie"] = "fw_session=kept; Max-Age=86400; Path=/; Secure"
                return h.Response(200, LOADED_PAGE, headers)
            s.server.route("/", root)

            first = s.run_shell()
            s.server.wait_for_beacon("loaded")
            self.assertIsNone(s.server.requests_for("/")[0].header("Cookie"))
            self.close_and_expect_clean_exit(s, first, s.wait_for_windows()[0])
            self.assertTrue(os.path.isdir(s.data_dir))
            # It holds the cookie file: owner only.
            self.assertEqual(stat.S_IMODE(os.stat(s.data_dir).st_mode), 0o700)
            with open(os.path.join(s.data_dir, "cookies")) as f:
                self.assertIn("fw_session", f.read())

            second = s.run_shell()
            again = s.server.wait_for_request("/", count=2)
            self.assertIn("fw_session=kept", again.header("Cookie") or "")
            self.close_and_expect_clean_exit(s, second, s.wait_for_windows()[0])

    def test_two_shells_give_two_windows(self):
        with h.Session() as s:
            s.server.route("/", h.page(LOADED_PAGE))
            shells = [s.run_shell(), s.run_shell()]
            windows = s.wait_for_windows("Ferrowind", 2)
            self.assertEqual(len(windows), 2)
            s.server.wait_for_request("/", count=2)
            for window in windows:
                s.close_window(window)
            for shell in shells:
                self.assertEqual(shell.wait(), 0, shell.stderr)

    def test_data_directory_follows_absolute_xdg_data_home_only(self):
        with h.Session() as s:
            s.server.route("/", h.page(LOADED_PAGE))
            work = os.path.join(s.tmp, "work")
            os.makedirs(work)
            shell = s.run_shell(env={"XDG_DATA_HOME": "relative/data"}, cwd=work)
            s.server.wait_for_beacon("loaded")
            self.assertTrue(os.path.isdir(s.data_dir))
            self.assertFalse(os.path.exists(os.path.join(work, "relative")))
            self.close_and_expect_clean_exit(s, shell, s.wait_for_windows()[0])

            absolute = os.path.join(s.tmp, "xdg-data")
            shell = s.run_shell(env={"XDG_DATA_HOME": absolute})
            s.server.wait_for_request("/", count=2)
            window = s.wait_for_windows()[0]
            h.wait_until(lambda: os.path.isdir(os.path.join(absolute, "com.ferrowind.desktop")),
                         what="the data directory under XDG_DATA_HOME")
            self.close_and_expect_clean_exit(s, shell, window)

    def test_logical_size_at_scale_two(self):
        with h.Session(scale=2) as s:
            s.server.route("/", h.page(LOADED_PAGE))
            shell = s.run_shell()
            window = s.wait_for_windows()[0]
            info = s.window_info(window)
            self.assertEqual((info["width"], info["height"]), (2560, 1720))
            self.assertEqual(info["min_size"], [960, 960])
            self.assertIsNone(info["max_size"])
            self.close_and_expect_clean_exit(s, shell, window)


if __name__ == "__main__":
    h.main()
