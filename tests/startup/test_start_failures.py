#!/usr/bin/env python3
"""Start-ups that must fail: the exit status 101 and the message, and what
must not have happened by then."""

import errno
import os
import unittest

import ferrowind_harness as h

PANIC_LINE = "the generated Zarvo `Context` panicked during creation"
GTK_FAILED = "Failed to initialize gtk backend!"


class StartFailureTest(unittest.TestCase):
    def test_no_display(self):
        with h.Session(display=False) as s:
            shell = s.run_shell(display=False, env={"WAYLAND_DISPLAY": None})
            self.assertEqual(shell.wait(), 101)
            self.assertIn(GTK_FAILED, shell.stderr)
            self.assertEqual(shell.stdout, "")
            # The context was built (no panic), but nothing after GTK ran.
            self.assertNotIn(PANIC_LINE, shell.stderr)
            self.assertFalse(os.path.exists(s.data_dir))
            self.assertFalse(os.path.exists(os.path.join(s.home, ".local")))
            # Not even the origin's server was contacted.
            self.assertEqual(s.server.connections, 0)
            self.assertEqual(s.server.requests, [])

    def test_origin_that_is_not_a_url(self):
        # No display either: had GTK been initialised, its failure would show.
        with h.Session(display=False, server=False) as s:
            shell = s.run_shell("ferrowind-test-nonurl", display=False, trusted=False,
                                env={"WAYLAND_DISPLAY": None})
            self.assertEqual(shell.wait(), 101)
            lines = [l for l in shell.stderr.splitlines() if l.strip()]
            self.assertGreaterEqual(len(lines), 2, shell.stderr)
            report = next(i for i, l in enumerate(lines) if "unexpected parse error" in l)
            self.assertIn('"not a url/"', lines[report])
            self.assertIn("generated zarvo context creation", lines[report])
            self.assertIn("context/build_shell_context.cpp:", lines[report])
            self.assertEqual(lines[-1], PANIC_LINE)
            self.assertLess(report, len(lines) - 1)
            self.assertNotIn(GTK_FAILED, shell.stderr)
            self.assertFalse(os.path.exists(os.path.join(s.home, ".local")))

    def test_origin_that_is_not_a_url_opens_no_window(self):
        with h.Session(server=False) as s:
            shell = s.run_shell("ferrowind-test-nonurl", trusted=False)
            self.assertEqual(shell.wait(), 101)
            self.assertEqual(shell.stderr.splitlines()[-1], PANIC_LINE)
            self.assertEqual(s.windows("Ferrowind", mapped=False), [])

    def test_http_origin_fails_the_updater_set_up(self):
        with h.Session() as s:
            shell = s.run_shell("ferrowind-test-http")
            self.assertEqual(shell.wait(), 101)
            self.assertIn("error while running Ferrowind desktop: failed to initialize plugin "
                          "`updater`: ", shell.stderr)
            self.assertEqual(s.windows("Ferrowind", mapped=False), [])
            self.assertEqual(s.server.requests, [])

    def test_data_directory_blocked_by_a_file(self):
        with h.Session() as s:
            os.makedirs(s.data_home)
            with open(s.data_dir, "w") as f:
                f.write("in the way\n")
            shell = s.run_shell()
            self.assertEqual(shell.wait(), 101)
            # Whether the system reports the file itself or the missing
            # folder, the text after the prefix is the system's own.
            texts = ["Failed to setup app: %s (os error %d)" % (os.strerror(e), e)
                     for e in (errno.EEXIST, errno.ENOTDIR)]
            self.assertTrue(any(t in shell.stderr for t in texts), shell.stderr)
            self.assertEqual(s.windows("Ferrowind"), [])
            with open(s.data_dir) as f:
                self.assertEqual(f.read(), "in the way\n")


if __name__ == "__main__":
    h.main()
