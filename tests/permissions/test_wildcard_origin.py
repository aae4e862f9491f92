#!/usr/bin/env python3
"""A build whose origin reads as a URL but makes a permission pattern outside
the supported syntax ends its start-up with status 101 and the builder's
report, before any window exists."""

import unittest

import ferrowind_harness as h

PARSE_ERROR = ("unsupported URL pattern `https://a*b.example`: "
               "only a literal host name is supported")
PANIC_LINE = "the generated Zarvo `Context` panicked during creation"


class WildcardOriginTest(unittest.TestCase):
    def test_unsupported_origin_pattern_stops_start_up(self):
        with h.Session(dbus=False, server=False) as s:
            shell = s.run_shell("ferrowind-test-wildcard", trusted=False)
            self.assertEqual(shell.wait(), 101, shell.stderr)
            err = shell.stderr
            self.assertIn(PARSE_ERROR, err)
            self.assertIn(PANIC_LINE, err)
            self.assertLess(err.index(PARSE_ERROR), err.index(PANIC_LINE))
            self.assertEqual(shell.stdout, "")
            self.assertEqual(s.windows("Ferrowind", mapped=False), [])


if __name__ == "__main__":
    unittest.main()
