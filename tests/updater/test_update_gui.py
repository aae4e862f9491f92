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
from tls_side_server import Reply, SideServer, redirect_chain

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
    _baseline = None

    @classmethod
    def setUpClass(cls):
        cls.keys = tempfile.mkdtemp(prefix="ferrowind-update-keys-")
        cls.other_key = os.path.join(cls.keys, "other.key")
        subprocess.run(["minisign", "-G", "-W", "-p", os.path.join(cls.keys, "other.pub"), "-s", cls.other_key],
                       check=True, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)

    def run_offer(self, manifest=None, status=200, body=None, package=None, expect_event=False,
                  expect_download=False, side=None, side_ready=None, redirect_to=None, updater_ca=None):
        """Runs one shell against an update server; returns the facts of the run.

        side(session) starts a SideServer beside the origin; manifest(origin,
        side) may then name it, redirect_to(side) gives the URL to which
        "/downloads/latest.json" redirects, and side_ready(side) is waited for
        before the window is closed.  updater_ca(session) names the file
        that the shell gets as SSL_CERT_FILE (the update check's trust
        store; the page's stays the system bundle with the test CA)."""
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
            beside = side(s) if side else None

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
                if redirect_to:
                    return h.Response(302, b"", {"Location": redirect_to(beside)}, content_type=None)
                if body is not None:
                    return h.Response(status, body, content_type="application/json")
                if manifest is None:
                    return h.Response(status, b"", content_type=None)
                text = json.dumps(manifest(origin, beside) if side else manifest(origin))
                return h.Response(status, text, content_type="application/json")

            s.server.route("/downloads/latest.json", latest)
            if package is not None:
                s.server.route("/pkg", lambda r: h.Response(200, package, content_type="application/octet-stream"))

            env = {"APPIMAGE": appimage, "TMPDIR": work}
            if updater_ca:
                env["SSL_CERT_FILE"] = updater_ca(s)
            shell = s.run_shell(env=env)
            s.wait_for_windows("Ferrowind", 1)
            self.assertEqual(json.loads(s.server.wait_for_beacon("listening")), True)
            if updater_ca:
                h.wait_until(lambda: s.server.failed_handshakes, what="a refused handshake")
            else:
                s.server.wait_for_request("/downloads/latest.json")
            event = None
            if expect_event:
                event = json.loads(s.server.wait_for_beacon("update-ready"))
            elif expect_download:
                s.server.wait_for_request("/pkg")
            if side_ready:
                h.wait_until(lambda: side_ready(beside), what="the side server's first exchange")
            self.assertTrue(shell.alive())
            # The end of the run waits for an installation under way.
            s.close_window(s.wait_for_windows("Ferrowind", 1)[0])
            self.assertEqual(shell.wait(), 0)
            with open(appimage, "rb") as f:
                content = f.read()
            left = [name for folder in (work, apps, os.path.join(s.home, ".cache"))
                    if os.path.isdir(folder) for name in os.listdir(folder)
                    if name.startswith("zarvo_current_app")]
            if beside:
                beside.close()
            return {"event": event, "content": content, "mode": os.stat(appimage).st_mode & 0o7777,
                    "left": left, "stderr": normalised(shell.stderr), "apps": sorted(os.listdir(apps)),
                    "paths": [r.path for r in s.server.requests], "side": beside,
                    "failed_handshakes": list(s.server.failed_handshakes)}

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

    def baseline_stderr(self):
        """What a run prints when the endpoint answers 204 (no update)."""
        if SelfUpdate._baseline is None:
            SelfUpdate._baseline = self.run_offer(None, status=204)["stderr"]
        return SelfUpdate._baseline

    def assert_nothing_changed(self, facts):
        self.assertIsNone(facts["event"])
        self.assertEqual(facts["content"], OLD_BYTES)
        self.assertEqual(facts["mode"], 0o751)
        self.assertEqual(facts["left"], [])
        self.assertEqual(facts["apps"], ["Ferrowind.AppImage"])
        self.assertEqual(facts["stderr"], self.baseline_stderr())

    def redirected_manifest(self, hops, signature):
        """A side server at the end of whose redirect chain of that many hops
        (counting the endpoint's own) lies a manifest offering /pkg."""
        manifest = json.dumps(self.entry("/pkg", signature)(h.load_config()["test_origin"])).encode()
        final = Reply(200, manifest, {"Content-Type": "application/json"})
        return dict(side=lambda session: SideServer(session.certificates, redirect_chain(hops, final)),
                    redirect_to=lambda side: side.origin + "/hop/1")

    def test_ten_redirects_are_followed(self):
        key = h.load_config()["update_secret_key_file"]
        facts = self.run_offer(package=NEW_BYTES, expect_event=True,
                               **self.redirected_manifest(10, sign(key, NEW_BYTES, self.keys)))
        self.assertEqual(facts["event"], "0.2.0")
        self.assertEqual(facts["content"], NEW_BYTES)
        self.assertEqual(facts["side"].paths, ["/hop/%d" % n for n in range(1, 11)])

    def test_failing_offers_change_nothing(self):
        key = h.load_config()["update_secret_key_file"]
        good = sign(key, NEW_BYTES, self.keys)
        flipped = bytearray(NEW_BYTES)
        flipped[100] ^= 1

        def untrusted(session):
            folder = os.path.join(session.tmp, "untrusted-ca")
            os.makedirs(folder)
            return SideServer(h.TestCertificates(folder), {"/pkg": Reply(200, NEW_BYTES)})

        def stopped_at_the_limit(facts):
            # Ten hops asked for, then the connection closed: the eleventh
            # redirect, to a manifest offering a good release, not followed.
            self.assertEqual(facts["side"].paths, ["/hop/%d" % n for n in range(1, 11)])
            self.assertNotIn("/pkg", facts["paths"])

        def refused_handshake(facts):
            self.assertTrue(facts["side"].handshakes)
            self.assertNotIn("ok", facts["side"].handshakes)
            self.assertEqual(facts["side"].paths, [])

        def only_another_ca(session):
            folder = os.path.join(session.tmp, "another-ca")
            os.makedirs(folder)
            return h.TestCertificates(folder).ca_cert

        def endpoint_refused(facts):
            self.assertNotIn("/downloads/latest.json", facts["paths"])
            self.assertTrue(facts["failed_handshakes"])

        # About 2 MB of brackets around the package's URL; once ended the shell.
        origin = h.load_config()["test_origin"]
        levels = 1000000
        deep = ('{"version": "0.2.0", "signature": "%s", "url": %s"%s/pkg"%s}'
                % (good, "[" * levels, origin, "]" * levels)).encode()

        cases = {
            "deep url": dict(body=deep, package=NEW_BYTES),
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
            "too many redirects": dict(package=NEW_BYTES, check=stopped_at_the_limit,
                                       side_ready=lambda side: "/hop/10" in side.paths and side.client_gone.is_set(),
                                       **self.redirected_manifest(11, good)),
            # The package on a server whose CA the shell does not trust.
            "untrusted certificate": dict(
                manifest=lambda o, side: {"version": "0.2.0", "url": side.origin + "/pkg", "signature": good},
                side=untrusted, side_ready=lambda side: side.handshakes, check=refused_handshake),
            # The endpoint itself, with a trust store that lacks its CA.
            "untrusted endpoint": dict(manifest=self.entry("/pkg", good), package=NEW_BYTES,
                                       updater_ca=only_another_ca, check=endpoint_refused),
        }
        for name, kwargs in cases.items():
            with self.subTest(name):
                if "manifest" not in kwargs and "body" not in kwargs:
                    kwargs["manifest"] = None
                check = kwargs.pop("check", None)
                facts = self.run_offer(**kwargs)
                self.assert_nothing_changed(facts)
                if check:
                    check(facts)

    def test_closing_the_window_during_a_download_ends_the_run(self):
        key = h.load_config()["update_secret_key_file"]
        good = sign(key, NEW_BYTES, self.keys)
        # The package server sends the head and 4 KiB of the body, then holds.
        facts = self.run_offer(
            lambda o, side: {"version": "0.2.0", "url": side.origin + "/pkg", "signature": good},
            side=lambda session: SideServer(session.certificates, {"/pkg": Reply(200, NEW_BYTES, hold_after=4096)}),
            side_ready=lambda side: side.held.is_set())
        self.assert_nothing_changed(facts)
        self.assertEqual(facts["side"].handshakes, ["ok"])
        self.assertEqual(facts["side"].paths, ["/pkg"])
        self.assertTrue(facts["side"].client_gone.is_set())


if __name__ == "__main__":
    unittest.main()
