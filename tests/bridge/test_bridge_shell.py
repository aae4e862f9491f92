#!/usr/bin/env python3
"""The page bridge in the real shell under Xvfb, from pages of the origin:
refusal, missing plug-in and missing command answers over the scheme with
their status and headers, a key without the "plugin:" prefix, GET and
OPTIONS on the scheme, calls with a wrong invoke key that are never
answered (on the scheme the request stays open; on the fallback no callback
runs), and the fallback forced by a page whose policy blocks the scheme."""

import json
import re
import unittest

import ferrowind_harness as h

# Page helpers.  The transport keeps its own copy of fetch, but reads answers
# through Response.prototype: wrapping json() and text() lets the page see
# the status and headers of each answer that reached it over the scheme.
PAGE_HEAD = """<!doctype html><html><body><script>
const I = window.__ZARVO_INTERNALS__;
const beacon = window.fetch.bind(window);
function report(name, value) {
  return beacon('/beacon/' + name, {method: 'POST', body: JSON.stringify(value)});
}
window.addEventListener('error', function (e) { report('page-error', String(e.message)); });
const answers = [];
const entries = Headers.prototype.entries;
// Only the answers to this page's own calls count: the page scripts of
// the plug-ins and modules may make calls of their own at load.
const OWN_KEYS = new Set(['plugin:window|close', 'plugin:tray|new', 'plugin:notification|batch', 'do_it',
                          'plugin:app|version']);
function note(response, text) {
  const url = String(response.url);
  if (!url.startsWith('ipc://localhost/')) return;
  if (!OWN_KEYS.has(decodeURIComponent(url.slice('ipc://localhost/'.length)))) return;
  const headers = {};
  for (const [name, value] of entries.call(response.headers)) headers[name.toLowerCase()] = value;
  answers.push({url: response.url, status: response.status, headers: headers, body: text});
}
for (const [method, parse] of [['json', JSON.parse], ['text', (t) => t]]) {
  const read = Response.prototype.text;
  Response.prototype[method] = function () {
    const response = this;
    return read.call(response).then(function (text) { note(response, text); return parse(text); });
  };
}
async function outcome(promise) {
  try { return {ok: await promise}; } catch (error) { return {error: error}; }
}
async function refusals() {
  const out = {};
  for (const key of ['plugin:window|close', 'plugin:tray|new', 'plugin:notification|batch', 'do_it']) {
    out[key] = await outcome(I.invoke(key));
  }
  return out;
}
// A call that carries a wrong key: settles only if the shell answers or
// fails the request.
const WRONG_KEY = 'Wrong.Invoke.Key.0042';
function wrongKeyFetch() {
  const state = {settled: 'pending'};
  fetch('ipc://localhost/plugin%3Awindow%7Cclose', {
    method: 'POST', body: '{}',
    headers: {'Content-Type': 'application/json', 'Zarvo-Callback': '11', 'Zarvo-Error': '12',
              'Zarvo-Invoke-Key': WRONG_KEY},
  }).then(function (r) { state.settled = 'answered ' + r.status; },
          function (e) { state.settled = 'failed ' + e; });
  return state;
}
function wrongKeyMessage() {
  const state = {settled: 'pending'};
  const ok = I.transformCallback(function () { state.settled = 'ok callback'; }, true);
  const error = I.transformCallback(function () { state.settled = 'error callback'; }, true);
  window.ipc.postMessage(JSON.stringify({cmd: 'plugin:window|close', callback: ok, error: error, payload: {},
                                         options: {customProtocolIpcBlocked: true},
                                         __ZARVO_INVOKE_KEY__: WRONG_KEY}));
  return state;
}
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
"""
PAGE_TAIL = "</script></body></html>"

SCHEME_PAGE = PAGE_HEAD + """
(async function () {
  if (sessionStorage.getItem('reloaded')) {
    // The held request went with the old page: the new one is served as usual.
    report('after-reload', await outcome(I.invoke('plugin:tray|new')));
    return;
  }
  const results = {};
  results.refusals = await refusals();
  results.refusalAnswers = answers.slice();

  const get = await fetch('ipc://localhost/plugin%3Aapp%7Cversion');
  results.get = {status: get.status, body: await get.text()};
  const options = await fetch('ipc://localhost/plugin%3Aapp%7Cversion', {method: 'OPTIONS'});
  results.options = {status: options.status, body: await options.text()};
  // Every answer above read its headers only because the scheme allows any
  // origin and exposes "Zarvo-Response"; the page sees the rest it may.
  results.otherAnswers = answers.slice(results.refusalAnswers.length);

  // The wrong key: the request stays open while other calls are answered.
  const wrong = wrongKeyFetch();
  await pause(100);
  const during = await outcome(I.invoke('plugin:tray|new'));
  await pause(2000);
  results.wrongKey = {settled: wrong.settled, during: during,
                      overScheme: answers.length - results.refusalAnswers.length - results.otherAnswers.length};
  await report('scheme', results);
  sessionStorage.setItem('reloaded', '1');
  location.reload();
})();
""" + PAGE_TAIL

# The policy blocks fetches to other origins, so the transport switches to
# script messages; the page sees the block as a policy violation event.
FALLBACK_PAGE = PAGE_HEAD + """
const blocked = [];
document.addEventListener('securitypolicyviolation', function (e) { blocked.push(e.blockedURI); });
(async function () {
  const results = {};
  results.refusals = await refusals();
  results.overScheme = answers.length;
  results.blocked = blocked.slice();
  const wrong = wrongKeyMessage();
  const during = await outcome(I.invoke('plugin:tray|new'));
  await pause(2000);
  results.wrongKey = {settled: wrong.settled, during: during};
  report('fallback', results);
})();
""" + PAGE_TAIL

REFUSALS = {
    "plugin:window|close": {"error": "Command plugin:window|close not allowed by ACL"},
    "plugin:tray|new": {"error": "plugin tray not found"},
    "plugin:notification|batch": {"error": "Command batch not found"},
    "do_it": {"error": "Command do_it not allowed by ACL"},
}

MISMATCH = "invoke key presented with it did not match"
# A run of 20 characters of the key alphabet, as a key would appear.
Z85_RUN = re.compile(r"[0-9A-Za-z.\-:+=^!/*?&<>()\[\]{}@%$#]{20}")


def beacon(s, name):
    return json.loads(s.server.wait_for_beacon(name))


class BridgeShellTest(unittest.TestCase):
    def check_mismatch_lines(self, stderr, count):
        lines = [line for line in stderr.splitlines() if MISMATCH in line]
        self.assertEqual(len(lines), count, stderr)
        for line in lines:
            self.assertNotIn("Wrong.Invoke.Key.0042", line)
            self.assertIsNone(Z85_RUN.search(line), line)
        self.assertNotIn("Wrong.Invoke.Key.0042", stderr)

    def finish(self, s, shell):
        s.close_window(s.wait_for_windows()[0])
        self.assertEqual(shell.wait(), 0, shell.stderr)
        self.assertEqual(s.server.requests_for("/beacon/page-error"), [])

    def test_scheme_answers_and_a_wrong_key_left_open(self):
        with h.Session() as s:
            s.server.route("/", h.page(SCHEME_PAGE))
            shell = s.run_shell()
            results = beacon(s, "scheme")

            self.assertEqual(results["refusals"], REFUSALS)
            # Each refusal came over the scheme: status 200, "error", a JSON string.
            by_url = {a["url"]: a for a in results["refusalAnswers"]}
            self.assertEqual(len(by_url), 4, results["refusalAnswers"])
            close = by_url["ipc://localhost/plugin%3Awindow%7Cclose"]
            self.assertEqual(close["status"], 200)
            self.assertEqual(close["headers"]["zarvo-response"], "error")
            self.assertEqual(close["headers"]["content-type"], "application/json")
            self.assertEqual(close["body"], '"Command plugin:window|close not allowed by ACL"')
            for answer in by_url.values():
                self.assertEqual((answer["status"], answer["headers"]["zarvo-response"]), (200, "error"))
                self.assertEqual(answer["headers"]["content-type"], "application/json")

            self.assertEqual(results["get"], {"status": 405, "body": "only POST and OPTIONS are allowed"})
            self.assertEqual(results["options"], {"status": 200, "body": ""})
            get_answer = results["otherAnswers"][0]
            self.assertEqual(get_answer["headers"]["content-type"], "text/plain")

            # Never answered, never failed: no reason for the transport to
            # switch; meanwhile the next call was answered over the scheme.
            self.assertEqual(results["wrongKey"]["settled"], "pending")
            self.assertEqual(results["wrongKey"]["during"], {"error": "plugin tray not found"})
            self.assertEqual(results["wrongKey"]["overScheme"], 1)
            self.assertEqual(beacon(s, "after-reload"), {"error": "plugin tray not found"})
            self.check_mismatch_lines(shell.stderr, 1)
            self.assertNotIn("CRITICAL", shell.stderr)
            self.finish(s, shell)

    def test_fallback_forced_by_the_page_policy(self):
        with h.Session() as s:
            s.server.route("/", h.page(FALLBACK_PAGE, headers={"Content-Security-Policy": "connect-src 'self'"}))
            shell = s.run_shell()
            results = beacon(s, "fallback")
            self.assertEqual(results["refusals"], REFUSALS)
            # No answer came over the scheme: the first call was blocked there.
            self.assertEqual(results["overScheme"], 0)
            self.assertTrue(results["blocked"], results)
            self.assertTrue(all(uri.startswith("ipc:") for uri in results["blocked"]), results["blocked"])
            self.assertEqual(results["wrongKey"]["settled"], "pending")
            self.assertEqual(results["wrongKey"]["during"], {"error": "plugin tray not found"})
            self.check_mismatch_lines(shell.stderr, 1)
            self.finish(s, shell)


if __name__ == "__main__":
    h.main()
