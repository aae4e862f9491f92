#!/usr/bin/env python3
"""A page asks the process plug-in for the restart: with "APPIMAGE" naming a
small script, the script runs once with the shell's arguments and the old
process ends with status 0."""

import json
import os
import time
import unittest

import ferrowind_harness as h

PAGE = """<!doctype html><html><body><script>
window.__ZARVO_INTERNALS__.invoke('plugin:process|restart').then(
  (v) => fetch('/beacon/restart', {method: 'POST', body: JSON.stringify({ok: v})}),
  (e) => fetch('/beacon/restart', {method: 'POST', body: JSON.stringify({error: e})}));
</script></body></html>"""

SCRIPT = """#!/bin/sh
for a in "$@"; do printf '%%s\\n' "$a"; done >> %(log)s
echo --- >> %(log)s
"""


class RestartTest(unittest.TestCase):
    def test_restart_starts_the_appimage_with_the_same_arguments(self):
        with h.Session() as s:
            log = os.path.join(s.tmp, "relaunched.log")
            script = os.path.join(s.tmp, "Ferrowind.AppImage")
            with open(script, "w") as f:
                f.write(SCRIPT % {"log": "'%s'" % log})
            os.chmod(script, 0o755)
            s.server.route("/", h.page(PAGE))
            shell = s.run_shell(args=("one", "two words", "--three"), env={"APPIMAGE": script})
            self.assertEqual(shell.wait(), 0, shell.stderr)
            def relaunched():
                if not os.path.exists(log):
                    return False
                with open(log) as f:
                    return f.read().endswith("---\n")
            h.wait_until(relaunched, what="the relaunched script")
            # Time for a second start, were there one.
            time.sleep(1)
            with open(log) as f:
                self.assertEqual(f.read(), "one\ntwo words\n--three\n---\n")


if __name__ == "__main__":
    h.main()
