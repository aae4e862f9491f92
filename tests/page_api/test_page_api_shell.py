#!/usr/bin/env python3
"""The page API in the real shell, from a page of the origin: the API object
and its modules, a refused updater check, a refused exit, the event module's
listen receiving a natively emitted "update-ready" (the endpoint holds its
manifest until the page listens: the event is not stored), and the process
API's relaunch starting the installed release."""

import base64
import json
import os
import subprocess
import threading
import unittest

import ferrowind_harness as h

PAGE = """<!doctype html><html><body><script>
function report(name, value) {
  return fetch('/beacon/' + name, {method: 'POST', body: JSON.stringify(value)});
}
function settled(promise) {
  return promise.then(function (value) { return {ok: value}; }, function (error) { return {error: error}; });
}
(async function () {
  const api = window.__ZARVO__;
  await report('facts', {
    keys: Object.keys(api),
    name: await settled(api.app.getName()),
    check: await settled(api.updater.check()),
    exit: await settled(api.process.exit(5)),
  });
  await api.event.listen('update-ready', async function (event) {
    await report('update-ready', event.payload);
    api.process.relaunch();
  });
  report('listening', true);
})();
</script></body></html>"""


def sign(secret_key, data, folder):
    path = os.path.join(folder, "package")
    with open(path, "wb") as f:
        f.write(data)
    subprocess.run(["minisign", "-S", "-s", secret_key, "-m", path, "-x", path + ".minisig", "-t", "test release"],
                   check=True, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
    with open(path + ".minisig", "rb") as f:
        return base64.b64encode(f.read()).decode()


class PageApiInTheShell(unittest.TestCase):
    def test_api_object_refusals_update_event_and_relaunch(self):
        config = h.load_config()
        with h.Session() as s:
            apps = os.path.join(s.tmp, "apps")
            os.makedirs(apps)
            marker = os.path.join(s.tmp, "relaunched")
            appimage = os.path.join(apps, "Ferrowind.AppImage")
            with open(appimage, "wb") as f:
                f.write(b"#!/bin/sh\nexit 1\n")
            os.chmod(appimage, 0o755)
            # The release is a script that says it was started.
            release = ("#!/bin/sh\necho started > '%s'\n" % marker).encode()
            signature = sign(config["update_secret_key_file"], release, s.tmp)

            listening = threading.Event()
            s.server.route("/", h.page(PAGE))
            for name in ("facts", "update-ready"):
                s.server.route("/beacon/" + name, lambda r: h.Response(204, b"", content_type=None))

            def beacon_listening(request):
                listening.set()
                return h.Response(204, b"", content_type=None)

            def latest(request):
                listening.wait(h.DEFAULT_TIMEOUT)
                manifest = {"version": "0.2.0", "platforms": {
                    "linux-x86_64": {"url": config["test_origin"] + "/pkg", "signature": signature}}}
                return h.Response(200, json.dumps(manifest), content_type="application/json")

            s.server.route("/beacon/listening", beacon_listening)
            s.server.route("/downloads/latest.json", latest)
            s.server.route("/pkg", lambda r: h.Response(200, release, content_type="application/octet-stream"))

            shell = s.run_shell(env={"APPIMAGE": appimage, "TMPDIR": s.tmp})
            facts = json.loads(s.server.wait_for_beacon("facts"))
            self.assertEqual(facts["keys"], ["app", "core", "dpi", "event", "image", "menu", "mocks", "path",
                                             "tray", "webview", "webviewWindow", "window"])
            self.assertEqual(facts["name"], {"ok": "Ferrowind"})
            self.assertEqual(facts["check"], {"error": "Command plugin:updater|check not allowed by ACL"})
            self.assertEqual(facts["exit"], {"error": "Command plugin:process|exit not allowed by ACL"})
            self.assertEqual(json.loads(s.server.wait_for_beacon("update-ready")), "0.2.0")
            self.assertEqual(shell.wait(), 0, shell.stderr)
            h.wait_until(lambda: os.path.exists(marker), what="the relaunched release")
            with open(appimage, "rb") as f:
                self.assertEqual(f.read(), release)


if __name__ == "__main__":
    h.main()
