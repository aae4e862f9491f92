#!/usr/bin/env python3
"""A page listener for "update-ready" receives the payload that native code
emits through the ShellHandle from a worker thread (update_ready_app)."""

import json
import os
import unittest

import ferrowind_harness as h

PAGE = """<!doctype html><html><body><script>
const I = window.__ZARVO_INTERNALS__;
function report(name, value) {
  return fetch('/beacon/' + name, {method: 'POST', body: JSON.stringify(value)});
}
(async function () {
  const id = await I.invoke('plugin:event|listen', {
    event: 'update-ready', target: {kind: 'Any'},
    handler: I.transformCallback(function (e) { report('update-ready', e); })
  });
  report('listening', id);
  await I.invoke('plugin:event|emit', {event: 'page-listening'});
})();
</script></body></html>"""


class UpdateReadyTest(unittest.TestCase):
    def test_native_emission_reaches_the_page_listener(self):
        program = os.environ["EVENTS_UPDATE_READY_APP"]
        with h.Session() as s:
            s.server.route("/", h.page(PAGE))
            shell = s.run_shell(program=program)
            window = s.wait_for_windows()[0]
            listener = json.loads(s.server.wait_for_beacon("listening"))
            event = json.loads(s.server.wait_for_beacon("update-ready"))
            self.assertEqual(event, {"event": "update-ready", "payload": "0.2.0", "id": listener})
            s.close_window(window)
            self.assertEqual(shell.wait(), 0, shell.stderr)


if __name__ == "__main__":
    h.main()
