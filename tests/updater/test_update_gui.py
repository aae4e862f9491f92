#!/usr/bin/env python3
"""The self-update in the real shell under Xvfb: a loopback https update
server with a test CA, APPIMAGE set to a temporary file with mode 0751.  A
newer signed release is installed and a listening page of the origin gets
"update-ready" with "0.2.0"; every failing offer leaves the file, leaves
nothing behind and keeps the shell running."""

import base64
import io
import json
import os
import re
import subprocess
import tarfile
import tempfile
import threading
import unittest

import ferrowind_harness as h

LISTEN_PAGE = """<!doctype html><html><body><script>
const I = window.__ZARVO_INTERNALS__;
function report(name, value) {
  return fetch('/beacon/' + name, {method: 'POST', body: JSON.stringify(value)});
}
I.invoke('plugin:event|listen', {event: 'update-ready', target: {kind: 'Any'},
    handler: I.transformCallback(function (e) { report('update-ready', e.payload); })})
  .then(function () { report('listening', true); },
        function (error) { report('listening', String(error)); });
</script></body></html>"""

OLD_BYTES = b"the running AppImage\n" * 1000
NEW_BYTES = b"the new release\n" * 5000


def sign(secret_key, data, folder):
    path = os.path.join(folder, "package")
    with open(path, "wb") as f:
        f.write(data)
    subprocess.run(["minisign", "-S", "-s", secret_key, "-m", path, "-x", path + ".minisig",
                    "-t", "test release"], check=True, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
    with open(path + ".minisig", "rb") as f:
        return base64.b64encode(f.read()).decode()


def normalised(stderr):
    """Standard error without process ids and clock times, which differ per run."""
    return re.sub(r"\d\d:\d\d:\d\d\.\d+", "TIME", re.sub(r"\(([^():]+):\d+\)", r"(\1)", stderr))


def tar_gz(entries):
    buffer = io.BytesIO()
    with tarfile.open(fileobj=buffer, mode="w:gz") as tar:
        for name, data, mode in entries:
            info = tarfile.TarInfo(name)
            info.size = len(data)
            info.mode = mode
            tar.addfile(info, io.BytesIO(data))
    return buffer.getvalue()


class SelfUpdate(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.keys = tempfile.mkdtemp(prefix="ferrowind-update-keys-")
        cls.other_key = os.path.join(cls.keys, "other.key")
        subprocess.run(["minisign", "-G", "-W", "-p", os.path.join(cls.keys, "other.pub"), "-s", cls.other_key],
                       check=True, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)

    def run_offer(self, manifest=None, status=200, body=None, package=None, expect_event=False,
                  expect_download=False):
        """Runs one shell against an update server; returns (session facts)."""
        with h.Session() as s:
            config = s.config
            origin = config["test_origin"]
            work = os.path.join(s.tmp, "work")
            apps = os.path.join(s.tmp, "apps")
            for folder in (work, apps):
                os.makedirs(folder)
            appimage = os.path.join(apps, "Ferrowind.AppImage")
            with open(appimage, "wb") as f:
                f.write(OLD_BYTES)
            os.chmod(appimage, 0o751)

            listening = threading.Event()
            s.server.route("/", h.page(LISTEN_PAGE))

            def beacon_listening(request):
                listening.set()
                return h.Response(204, b"", content_type=None)

            s.server.route("/beacon/listening", beacon_listening)
            s.server.route("/beacon/update-ready", lambda r: h.Response(204, b"", content_type=None))

            def latest(request):
                # The event is not stored: answer once the page listens.
                listening.wait(h.DEFAULT_TIMEOUT)
                if body is not None:
                    return h.Response(status, body, content_type="application/json")
                if manifest is None:
                    return h.Response(status, b"", content_type=None)
                return h.Response(status, json.dumps(manifest(origin)), content_type="application/json")

            s.server.route("/downloads/latest.json", latest)
            if package is not None:
                s.server.route("/pkg", lambda r: h.Response(200, package, content_type="application/octet-stream"))

            shell = s.run_shell(env={"APPIMAGE": appimage, "TMPDIR": work})
            s.wait_for_windows("Ferrowind", 1)
            self.assertEqual(json.loads(s.server.wait_for_beacon("listening")), True)
            s.server.wait_for_request("/downloads/latest.json")
            event = None
            if expect_event:
                event = json.loads(s.server.wait_for_beacon("update-ready"))
            elif expect_download:
                s.server.wait_for_request("/pkg")
            self.assertTrue(shell.alive())
            # The end of the run waits for an installation under way.
            s.close_window(s.wait_for_windows("Ferrowind", 1)[0])
            self.assertEqual(shell.wait(), 0)
            with open(appimage, "rb") as f:
                content = f.read()
            left = [name for folder in (work, apps, os.path.join(s.home, ".cache"))
                    if os.path.isdir(folder) for name in os.listdir(folder)
                    if name.startswith("zarvo_current_app")]
            return {"event": event, "content": content, "mode": os.stat(appimage).st_mode & 0o7777,
                    "left": left, "stderr": normalised(shell.stderr), "apps": sorted(os.listdir(apps))}

    def entry(self, url_path, signature):
        return lambda origin: {"version": "0.2.0", "platforms": {
            "linux-x86_64": {"url": origin + url_path, "signature": signature}}}

    def test_newer_signed_release_is_installed_and_announced(self):
        key = h.load_config()["update_secret_key_file"]
        signature = sign(key, NEW_BYTES, self.keys)
        facts = self.run_offer(self.entry("/pkg", signature), package=NEW_BYTES, expect_event=True)
        self.assertEqual(facts["event"], "0.2.0")
        self.assertEqual(facts["content"], NEW_BYTES)
        self.assertEqual(facts["mode"], 0o751)
        self.assertEqual(facts["left"], [])
        self.assertEqual(facts["apps"], ["Ferrowind.AppImage"])

    def test_gzip_tar_release_installs_its_appimage_entry_with_its_bits(self):
        key = h.load_config()["update_secret_key_file"]
        package = tar_gz([("README", b"notes", 0o644), ("Ferrowind.AppImage", NEW_BYTES, 0o755),
                          ("Second.AppImage", b"second", 0o700)])
        facts = self.run_offer(self.entry("/pkg", sign(key, package, self.keys)), package=package, expect_event=True)
        self.assertEqual(facts["event"], "0.2.0")
        self.assertEqual(facts["content"], NEW_BYTES)
        self.assertEqual(facts["mode"], 0o755)
        self.assertEqual(facts["left"], [])

    def test_failing_offers_change_nothing(self):
        key = h.load_config()["update_secret_key_file"]
        good = sign(key, NEW_BYTES, self.keys)
        flipped = bytearray(NEW_BYTES)
        flipped[100] ^= 1
        baseline = self.run_offer(None, status=204)
        cases = {
            "flipped byte": dict(manifest=self.entry("/pkg", good), package=bytes(flipped), expect_download=True),
            "another key": dict(manifest=self.entry("/pkg", sign(self.other_key, NEW_BYTES, self.keys)),
                                package=NEW_BYTES, expect_download=True),
            "404": dict(status=404),
            "not json": dict(body=b"<html>not json</html>"),
            "no linux entry": dict(manifest=lambda o: {"version": "0.2.0", "platforms": {
                "windows-x86_64": {"url": o + "/pkg", "signature": good}}}),
            "same version": dict(manifest=lambda o: {"version": "0.1.1", "url": o + "/pkg", "signature": good},
                                 package=NEW_BYTES),
            "older version": dict(manifest=lambda o: {"version": "0.0.9", "url": o + "/pkg", "signature": good},
                                  package=NEW_BYTES),
        }
        for name, kwargs in cases.items():
            with self.subTest(name):
                if "manifest" not in kwargs and "body" not in kwargs:
                    kwargs["manifest"] = None
                facts = self.run_offer(**kwargs)
                self.assertIsNone(facts["event"])
                self.assertEqual(facts["content"], OLD_BYTES)
                self.assertEqual(facts["mode"], 0o751)
                self.assertEqual(facts["left"], [])
                self.assertEqual(facts["stderr"], baseline["stderr"])


if __name__ == "__main__":
    unittest.main()
