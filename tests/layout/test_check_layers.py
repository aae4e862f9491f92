#!/usr/bin/env python3
"""The layer check itself: it finds back-edges among targets and folders."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_layers  # noqa: E402

DOT_HEADER = 'digraph "ferrowind" {\n'


def dot(nodes, edges):
    lines = [DOT_HEADER]
    ids = {name: "node%d" % i for i, name in enumerate(nodes)}
    for name, node in ids.items():
        lines.append('    "%s" [ label = "%s", shape = octagon ];\n' % (node, name))
    for a, b in edges:
        lines.append('    "%s" -> "%s" // %s -> %s\n' % (ids[a], ids[b], a, b))
    lines.append("}\n")
    return "".join(lines)


def tree(root, files):
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write(text)


class TargetGraph(unittest.TestCase):
    def test_layers_pass_and_a_back_edge_is_a_cycle(self):
        nodes = ["zarvo_base", "zarvo_core", "zarvo_shell", "PkgConfig::GTK3"]
        down = [("zarvo_core", "zarvo_base"), ("zarvo_shell", "zarvo_core"), ("zarvo_core", "PkgConfig::GTK3")]
        with tempfile.TemporaryDirectory() as root:
            self.assertEqual(check_layers.check(root, dot(nodes, down)), [])
            problems = check_layers.check(root, dot(nodes, down + [("zarvo_base", "zarvo_shell")]))
        self.assertEqual(len(problems), 1)
        self.assertTrue(problems[0].startswith("target cycle: "), problems)
        for name in ("zarvo_base", "zarvo_core", "zarvo_shell"):
            self.assertIn(name, problems[0])

    def test_outside_targets_do_not_count(self):
        # An imported target that names one of ours makes no cycle of ours.
        nodes = ["zarvo_core", "Threads::Threads"]
        edges = [("zarvo_core", "Threads::Threads"), ("Threads::Threads", "zarvo_core")]
        with tempfile.TemporaryDirectory() as root:
            self.assertEqual(check_layers.check(root, dot(nodes, edges)), [])

    def test_a_graph_without_our_targets_is_refused(self):
        with tempfile.TemporaryDirectory() as root:
            self.assertEqual(check_layers.check(root, dot(["other"], [])),
                             ["the target graph names none of the project's libraries"])


class FolderGraph(unittest.TestCase):
    LAYERS = {
        "shell/base/text.hpp": "#pragma once\n",
        "shell/core/handle.hpp": '#include "shell/base/text.hpp"\n',
        "shell/window.cpp": '#include "shell/core/handle.hpp"\n#include <gtk/gtk.h>\n#include "generated.hpp"\n',
    }
    OK_DOT = dot(["zarvo_core"], [])

    def test_includes_downwards_pass(self):
        with tempfile.TemporaryDirectory() as root:
            tree(root, self.LAYERS)
            self.assertEqual(check_layers.check(root, self.OK_DOT), [])

    def test_a_direct_back_edge_is_a_cycle(self):
        with tempfile.TemporaryDirectory() as root:
            tree(root, dict(self.LAYERS, **{"shell/base/back.cpp": '#include "shell/core/handle.hpp"\n'}))
            problems = check_layers.check(root, self.OK_DOT)
        self.assertIn(problems, (["folder cycle: shell/base -> shell/core -> shell/base"],
                                 ["folder cycle: shell/core -> shell/base -> shell/core"]))

    def test_a_back_edge_through_others_is_a_cycle(self):
        with tempfile.TemporaryDirectory() as root:
            tree(root, dict(self.LAYERS, **{"shell/base/back.cpp": '#  include "shell/window.hpp"\n',
                                             "shell/window.hpp": "#pragma once\n"}))
            problems = check_layers.check(root, self.OK_DOT)
        self.assertEqual(len(problems), 1)
        self.assertTrue(problems[0].startswith("folder cycle: "), problems)
        for folder in ("shell/base", "shell/core", "shell"):
            self.assertIn(folder, problems[0])

    def test_build_folders_are_not_read(self):
        with tempfile.TemporaryDirectory() as root:
            tree(root, dict(self.LAYERS, **{"build-x/shell/base/back.cpp": '#include "shell/core/handle.hpp"\n'}))
            self.assertEqual(check_layers.check(root, self.OK_DOT), [])


if __name__ == "__main__":
    unittest.main()
