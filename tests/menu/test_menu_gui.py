#!/usr/bin/env python3
"""The menu commands in the real shell under Xvfb, from a page of the origin:
a window menu bar takes its height from the web view; its item's shortcut
and a click on it reach the page's channel with the item's id and increasing
indexes, and setting the check item from the page reports nothing; a replaced
handler gets its end message; a pop-up maps a menu window that Escape
closes; "remove" of a non-child and an icon of 3 bytes answer their errors."""

import json
import subprocess
import unittest

import ferrowind_harness as h

PAGE = """<!doctype html><html><body style="margin:0"><script>
const I = window.__ZARVO_INTERNALS__;
function report(name, value) {
  return fetch('/beacon/' + name, {method: 'POST', body: JSON.stringify(value)});
}
window.addEventListener('error', function (e) { report('page-error', String(e.message)); });
async function outcome(cmd, args) {
  try { return {ok: await I.invoke(cmd, args || {})}; } catch (error) { return {error: error}; }
}
function channel(name, then) {
  let count = 0;
  return '__CHANNEL__:' + I.transformCallback(function (m) {
    report(name + '-' + count, m);
    if (then) then(count);
    count++;
  });
}
function frame() { return new Promise(function (r) { requestAnimationFrame(function () { r(); }); }); }
async function settled() { for (let i = 0; i < 10; i++) await frame(); }
// The second click on "Act" opens the menu as a pop-up.
async function popup(count) {
  if (count !== 1) return;
  report('popup', await outcome('plugin:menu|popup',
                                {rid: window.menuRid, kind: 'Menu', at: {Logical: {x: 40, y: 60}}}));
}
(async function () {
  await settled();
  const out = {before: window.innerHeight};
  const m = (cmd, args) => outcome('plugin:menu|' + cmd, args);
  out.first = await m('new', {kind: 'MenuItem', options: {id: 'dup', text: 'Old'}, handler: channel('old')});
  out.second = await m('new', {kind: 'MenuItem', options: {id: 'dup', text: 'New'}, handler: channel('new')});
  const menu = await m('new', {kind: 'Menu', options: {items: [
      {id: 'act', text: 'Act', accelerator: 'Ctrl + Shift + K', handler: channel('act', popup)},
      {id: 'flag', text: 'Flag', checked: false, handler: channel('flag')}]}, handler: channel('menu')});
  out.menu = menu;
  window.menuRid = menu.ok[0];
  const children = await m('items', {rid: menu.ok[0], kind: 'Menu'});
  out.setChecked = await m('set_checked', {rid: children.ok[1][0], checked: true});
  out.isChecked = await m('is_checked', {rid: children.ok[1][0]});
  out.bar = await m('set_as_window_menu', {rid: menu.ok[0]});
  out.again = await m('set_as_window_menu', {rid: menu.ok[0], window: 'main'});
  out.loose = await m('new', {kind: 'MenuItem', options: {text: 'Loose'}, handler: channel('loose')});
  out.remove = await m('remove', {rid: menu.ok[0], kind: 'Menu', item: [out.loose.ok[0], 'MenuItem']});
  out.icon = await m('new', {kind: 'Icon', options: {text: 'I', icon: {rgba: [1, 2, 3], width: 1, height: 1}},
                             handler: channel('icon')});
  await settled();
  out.after = window.innerHeight;
  report('ready', out);
})();
</script></body></html>"""


class MenuShellTest(unittest.TestCase):
    def test_menu_bar_clicks_shortcuts_and_popup(self):
        with h.Session() as s:
            s.server.route("/", h.page(PAGE))
            shell = s.run_shell()
            window = s.wait_for_windows()[0]
            out = json.loads(s.server.wait_for_beacon("ready"))
            before = set(s.mapped_top_levels())
            env = s.shell_env()

            def xdotool(*args):
                subprocess.run(["xdotool", *args], env=env, check=True)

            def beacon(name):
                return json.loads(s.server.wait_for_beacon(name))

            # The first "dup" handler is let go when the second is registered.
            self.assertEqual(beacon("old-0"), {"end": True, "index": 0})
            self.assertEqual(out["second"]["ok"][1], "dup")
            self.assertEqual(out["bar"], {"ok": None})
            self.assertEqual(out["again"], {"error": "menu error: This menu has already been initialized "
                                                     "for this gtk window`"})
            self.assertEqual(out["remove"], {"error": "menu error: This menu item is not a child of this "
                                                      "`Menu` or `Submenu`"})
            self.assertEqual(out["icon"], {"error": "invalid icon: The length of the `rgba` argument (3) isn't "
                                                    "divisible by 4, making it impossible to interpret as 32bpp "
                                                    "RGBA pixels."})
            self.assertEqual(out["setChecked"], {"ok": None})
            self.assertEqual(out["isChecked"], {"ok": True})
            bar_height = out["before"] - out["after"]
            self.assertGreater(bar_height, 10, out)
            self.assertLess(bar_height, 80, out)

            xdotool("windowfocus", "--sync", window)
            xdotool("key", "--window", window, "ctrl+shift+k")
            self.assertEqual(beacon("act-0"), {"message": "act", "index": 0})
            # "Act" is the bar's first item, at its left end.
            # A menu bar takes a release soon after the press for a click that
            # opens it, so the button is held a while.
            xdotool("mousemove", "--window", window, "12", str(bar_height // 2), "sleep", "0.3",
                    "mousedown", "1", "sleep", "0.8", "mouseup", "1")
            self.assertEqual(beacon("act-1"), {"message": "act", "index": 1})
            # Setting the check item from the page sent nothing.
            self.assertEqual(s.server.requests_for("/beacon/flag-0"), [])

            self.assertEqual(beacon("popup"), {"ok": None})
            # The menu's window (GTK may map a helper window with it).
            h.wait_until(lambda: set(s.mapped_top_levels()) - before, what="a mapped menu window")
            xdotool("key", "Escape")
            h.wait_until(lambda: not (set(s.mapped_top_levels()) - before), what="the menu window closed")
            self.assertTrue(shell.alive())


if __name__ == "__main__":
    h.main()
