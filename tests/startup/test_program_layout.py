#!/usr/bin/env python3
"""The built programs: the product at the top of the build folder, and every
shell variant looking for its libraries in ../lib beside its own folder first
(the AppImage layout)."""

import os
import re
import subprocess
import unittest

import ferrowind_harness as h


def dynamic_section(path):
    return subprocess.run(["readelf", "-d", path], check=True, stdout=subprocess.PIPE,
                          text=True).stdout


class ProgramLayoutTest(unittest.TestCase):
    def test_product_at_the_top_of_the_build_folder(self):
        config = h.load_config()
        product = config["shells"]["ferrowind-desktop"]["path"]
        self.assertEqual(os.path.dirname(product), config["build_dir"])
        self.assertTrue(os.access(product, os.X_OK), product)

    def test_library_search_path_starts_beside_the_program(self):
        config = h.load_config()
        for name, shell in config["shells"].items():
            with self.subTest(shell=name):
                paths = re.findall(r"\((?:RUNPATH|RPATH)\)\s+Library \w+: \[(.*)\]",
                                   dynamic_section(shell["path"]))
                self.assertEqual(len(paths), 1, paths)
                self.assertEqual(paths[0].split(":")[0], "$ORIGIN/../lib")

    def test_settings_are_compiled_in(self):
        config = h.load_config()
        for name, shell in config["shells"].items():
            with self.subTest(shell=name), open(shell["path"], "rb") as f:
                self.assertIn(shell["origin"].encode(), f.read())


if __name__ == "__main__":
    h.main()
