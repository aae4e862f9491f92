#!/usr/bin/env python3
"""Automation of the web view: with ZARVO_WEBVIEW_AUTOMATION exactly "true" a
WebDriver session can be made on the shell and read its page; with any other
value, or none, no session comes about."""

import json
import threading
import unittest
import urllib.error
import urllib.request

import ferrowind_harness as h

PAGE = "<!doctype html><title>page</title><p>automation</p>"
# After the shell's page has loaded, how long a refused driver is given to
# answer; a session is made before the page loads when automation is allowed.
NO_SESSION_GRACE = 15


class Driver:
    """WebKitWebDriver on a free loopback port, inside the trusted namespace
    so that the shell it starts trusts the test CA."""

    def __init__(self, session, automation):
        self.port = h.free_port()
        self.base = "http://127.0.0.1:%d" % self.port
        env = {"ZARVO_WEBVIEW_AUTOMATION": automation}
        argv = session.trusted_command(["WebKitWebDriver", "--port=%d" % self.port])
        self.proc = session.start_helper(argv, env)
        h.wait_until(self._ready, what="WebKitWebDriver to listen")

    def _ready(self):
        try:
            self.call("GET", "/status", timeout=5)
            return True
        except (OSError, urllib.error.URLError):
            return False

    def call(self, method, path, body=None, timeout=h.DEFAULT_TIMEOUT):
        data = json.dumps(body).encode() if body is not None else None
        request = urllib.request.Request(self.base + path, data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=timeout) as r:
                return r.status, json.loads(r.read() or b"null")
        except urllib.error.HTTPError as error:
            return error.code, json.loads(error.read() or b"null")

    def new_session(self, binary):
        return self.call("POST", "/session", {"capabilities": {"alwaysMatch": {
            "webkitgtk:browserOptions": {"binary": binary, "args": []}}}})


class AutomationTest(unittest.TestCase):
    def test_session_reads_the_page_location(self):
        with h.Session() as s:
            s.server.route("/", h.page(PAGE))
            driver = Driver(s, "true")
            status, answer = driver.new_session(s.shell_path())
            self.assertEqual(status, 200, answer)
            session_id = answer["value"]["sessionId"]
            status, url = driver.call("GET", "/session/%s/url" % session_id)
            self.assertEqual(status, 200, url)
            self.assertEqual(url["value"], s.server.origin + "/")
            status, title = driver.call("POST", "/session/%s/execute/sync" % session_id,
                                        {"script": "return document.title", "args": []})
            self.assertEqual((status, title["value"]), (200, "page"))
            driver.call("DELETE", "/session/%s" % session_id)

    def test_no_session_without_the_exact_switch(self):
        for value in (None, "TRUE", ""):
            with self.subTest(value=value), h.Session() as s:
                s.server.route("/", h.page(PAGE + "<script>"
                                           + h.beacon_script("loaded", "location.href")
                                           + "</script>"))
                driver = Driver(s, value)
                outcome = {}

                def ask():
                    try:
                        outcome["answer"] = driver.new_session(s.shell_path())
                    except OSError as error:
                        outcome["error"] = error

                asking = threading.Thread(target=ask, daemon=True)
                asking.start()
                # The shell the driver started is up and has loaded its page.
                s.server.wait_for_beacon("loaded")
                asking.join(NO_SESSION_GRACE)
                status = outcome.get("answer", (None, None))[0]
                self.assertNotEqual(status, 200, outcome)

if __name__ == "__main__":
    h.main()
