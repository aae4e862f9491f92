#!/usr/bin/env python3
"""The application, path, image and resources commands in the real shell
under Xvfb, from a page of the origin: the identity answers, the package kind
of this build and of copies whose marker is patched, base directories against
the test's home with a user-dirs.dirs, an image's round trip to its release,
"from_path" of a FIFO answered at once, the unhandled listener command and
the missing tray module."""

import json
import os
import shutil
import unittest

import ferrowind_harness as h

PAGE = """<!doctype html><html><body><script>
const I = window.__ZARVO_INTERNALS__;
function report(name, value) {
  return fetch('/beacon/' + name, {method: 'POST', body: JSON.stringify(value)});
}
window.addEventListener('error', function (e) { report('page-error', String(e.message)); });
async function outcome(cmd, args) {
  try { return {ok: await I.invoke(cmd, args || {})}; } catch (error) { return {error: error}; }
}
(async function () {
  const bundle = await outcome('plugin:app|bundle_type');
  const resource = await outcome('plugin:path|resolve_directory', {directory: 11});
  report('kind-' + String(bundle.ok), {bundle: bundle, resource: resource});
  const out = {identity: {}, dirs: {}, image: {}};
  for (const c of ['name', 'version', 'identifier', 'supports_multiple_windows', 'zarvo_version'])
    out.identity[c] = await outcome('plugin:app|' + c);
  out.listener = await outcome('plugin:app|register_listener',
                               {event: 'back-button', handler: '__CHANNEL__:' + I.transformCallback(function () {})});
  out.tray = await outcome('plugin:tray|set_tooltip', {rid: 1, tooltip: 'x'});
  out.sep = I.plugins.path;
  for (const [name, args] of [
      ['config', {directory: 3}], ['document', {directory: 6}], ['download', {directory: 7}],
      ['picture', {directory: 8}], ['app-data', {directory: 14}], ['app-log', {directory: 17}],
      ['home', {directory: 21}], ['runtime', {directory: 22}], ['temp', {directory: 12}],
      ['resource-up', {directory: 11, path: '../secret'}], ['home-path', {directory: 21, path: 'a/../b'}],
      ['out-of-range', {directory: 24}]])
    out.dirs[name] = await outcome('plugin:path|resolve_directory', args);

  const made = await outcome('plugin:image|new', {rgba: [255, 0, 0, 255, 0, 255, 0, 255], width: 2, height: 1});
  const rid = made.ok;
  out.image.made = made;
  out.image.size = await outcome('plugin:image|size', {rid: rid});
  out.image.rgba = await outcome('plugin:image|rgba', {rid: rid});
  out.image.close = await outcome('plugin:resources|close', {rid: rid});
  out.image.after = await outcome('plugin:image|size', {rid: rid});
  out.image.closeAgain = await outcome('plugin:resources|close', {rid: rid});
  out.image.fifo = await outcome('plugin:image|from_path', {path: FIFO_PATH});
  report('results', out);
})();
</script></body></html>"""


def beacon(s, name):
    return json.loads(s.server.wait_for_beacon(name))


def patched_copy(source, folder, marker):
    """A copy of the program with its package-kind marker replaced."""
    os.makedirs(folder, exist_ok=True)
    target = os.path.join(folder, os.path.basename(source))
    with open(source, "rb") as f:
        data = f.read()
    old = b"__ZARVO_BUNDLE_TYPE_VAR_APP"
    assert data.count(old) >= 1, "no marker in " + source
    with open(target, "wb") as f:
        f.write(data.replace(old, marker))
    shutil.copymode(source, target)
    return target


class AppPathImageTest(unittest.TestCase):
    def test_commands_from_a_page_of_the_origin(self):
        with h.Session() as s:
            fifo = os.path.join(s.tmp, "image.fifo")
            os.mkfifo(fifo)
            s.server.route("/", h.page(PAGE.replace("FIFO_PATH", json.dumps(fifo))))
            config = os.path.join(s.home, ".config")
            os.makedirs(config, exist_ok=True)
            with open(os.path.join(config, "user-dirs.dirs"), "w") as f:
                f.write('XDG_DOCUMENTS_DIR="$HOME/Docs"\nXDG_DOWNLOAD_DIR="/srv/downloads"\n')
            appdir = os.path.join(s.tmp, "appdir")
            s.run_shell(env={"APPDIR": appdir})

            kind = beacon(s, "kind-appimage")
            self.assertEqual(kind["bundle"], {"ok": "appimage"})
            # Nothing beside the test program: APPDIR's library directory.
            self.assertEqual(kind["resource"], {"ok": os.path.join(appdir, "usr/lib/Ferrowind")})

            out = beacon(s, "results")
            self.assertEqual(out["identity"], {
                "name": {"ok": "Ferrowind"}, "version": {"ok": "0.1.1"},
                "identifier": {"ok": "com.ferrowind.desktop"}, "supports_multiple_windows": {"ok": True},
                "zarvo_version": {"ok": "2.11.5"}})
            self.assertEqual(out["listener"], {"error": "Command register_listener not found"})
            self.assertEqual(out["tray"], {"error": "plugin tray not found"})
            self.assertEqual(out["sep"], {"sep": "/", "delimiter": ":"})

            home = s.home
            data = os.path.join(s.data_home, "com.ferrowind.desktop")
            codes = ", ".join(str(n) for n in range(1, 24))
            self.assertEqual(out["dirs"], {
                "config": {"ok": config},
                "document": {"ok": os.path.join(home, "Docs")},
                "download": {"ok": "/srv/downloads"},
                "picture": {"error": "unknown path"},
                "app-data": {"ok": data},
                "app-log": {"ok": os.path.join(data, "logs")},
                "home": {"ok": home},
                "runtime": {"ok": s.runtime_dir},
                "temp": {"ok": "/tmp"},
                "resource-up": {"ok": os.path.join(appdir, "usr/lib/Ferrowind/_up_/secret")},
                "home-path": {"ok": os.path.join(home, "a/../b")},
                "out-of-range": {"error": "invalid args `directory` for command `resolve_directory`: "
                                          "invalid value: 24, expected one of: " + codes},
            })

            image = out["image"]
            rid = image["made"]["ok"]
            self.assertIsInstance(rid, int)
            invalid = {"error": "The resource id %d is invalid." % rid}
            self.assertEqual(image["size"], {"ok": {"width": 2, "height": 1}})
            self.assertEqual(image["rgba"], {"ok": [255, 0, 0, 255, 0, 255, 0, 255]})
            self.assertEqual(image["close"], {"ok": None})
            self.assertEqual(image["after"], invalid)
            self.assertEqual(image["closeAgain"], invalid)
            # Answered without opening the FIFO, which would block with no
            # writer.
            self.assertEqual(image["fifo"],
                             {"error": "from_path is only supported when ICO or PNG image support is built in"})

    def test_package_kind_of_patched_copies(self):
        with h.Session() as s:
            s.server.route("/", h.page(PAGE.replace("FIFO_PATH", '"/nonexistent"')))
            source = s.shell_path()
            # A Debian-marked copy with a resource directory beside it, and
            # one whose marker names no kind.
            deb = patched_copy(source, os.path.join(s.tmp, "deb", "bin"), b"__ZARVO_BUNDLE_TYPE_VAR_DEB")
            resources = os.path.join(s.tmp, "deb", "lib", "Ferrowind")
            os.makedirs(resources)
            os.symlink(os.path.join(s.tmp, "deb"), os.path.join(s.tmp, "deb-link"))
            s.run_shell(program=os.path.join(s.tmp, "deb-link", "bin", os.path.basename(deb)))
            kind = beacon(s, "kind-deb")
            self.assertEqual(kind["bundle"], {"ok": "deb"})
            self.assertEqual(kind["resource"], {"ok": os.path.realpath(resources)})

            unknown = patched_copy(source, os.path.join(s.tmp, "other"), b"__ZARVO_BUNDLE_TYPE_VAR_XYZ")
            s.run_shell(program=unknown, env={"APPDIR": None})
            kind = beacon(s, "kind-null")
            self.assertEqual(kind["bundle"], {"ok": None})
            self.assertEqual(kind["resource"], {"ok": "/usr/lib/Ferrowind"})


if __name__ == "__main__":
    h.main()
