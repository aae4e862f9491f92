#!/usr/bin/env python3
"""Checks that the framework's layers run one way.

Two graphs must be free of cycles:
  - the CMake target graph of the project's own libraries and programs, as
    `cmake --graphviz` writes it for a configuration of the tree;
  - the folder graph: folder A points at folder B when a file in A includes a
    header of B (`#include "b/x.hpp"`, from the project root).

Usage: check_layers.py SOURCE_DIR [--cmake CMAKE] [--generator NAME]
       [--dot FILE]   (a graphviz file written already; no configuration)
Exit status 1 names each cycle found.
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

SOURCE_SUFFIXES = (".c", ".cc", ".cpp", ".h", ".hpp")
SKIPPED_TOP = {".git", ".cache"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
OWN_TARGET = re.compile(r"^(zarvo_|ferrowind)")


def find_cycle(graph):
    """One cycle of the graph as a list of nodes (first == last), or None."""
    state = {}
    stack = []

    def visit(node):
        state[node] = "open"
        stack.append(node)
        for nxt in sorted(graph.get(node, ())):
            if state.get(nxt) == "open":
                return stack[stack.index(nxt):] + [nxt]
            if nxt not in state:
                found = visit(nxt)
                if found:
                    return found
        stack.pop()
        state[node] = "done"
        return None

    for node in sorted(graph):
        if node not in state:
            found = visit(node)
            if found:
                return found
    return None


def parse_graphviz(text):
    """Target name to the names it links, from `cmake --graphviz` output."""
    names = dict(re.findall(r'"(node\d+)"\s*\[\s*label\s*=\s*"([^"]*)"', text))
    graph = {name: set() for name in names.values()}
    for a, b in re.findall(r'"(node\d+)"\s*->\s*"(node\d+)"', text):
        graph[names[a]].add(names[b])
    return graph


def own_targets(graph):
    """The graph restricted to the project's own targets."""
    return {n: {m for m in deps if OWN_TARGET.match(m)} for n, deps in graph.items() if OWN_TARGET.match(n)}


def folder_graph(root):
    """Folder (relative to root) to the folders whose headers it includes."""
    graph = {}
    for folder, dirs, files in os.walk(root):
        rel = os.path.relpath(folder, root)
        top = rel.split(os.sep)[0]
        if top in SKIPPED_TOP or top.startswith("build"):
            dirs[:] = []
            continue
        for name in files:
            if not name.endswith(SOURCE_SUFFIXES):
                continue
            with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as f:
                text = f.read()
            for included in INCLUDE.findall(text):
                target = os.path.join(root, included)
                if not os.path.isfile(target):
                    continue  # a generated or system header
                to = os.path.relpath(os.path.dirname(target), root)
                if to != rel:
                    graph.setdefault(rel, set()).add(to)
    return graph


def configure_graphviz(source, cmake, generator):
    with tempfile.TemporaryDirectory(prefix="layers-") as build:
        dot = os.path.join(build, "targets.dot")
        subprocess.run([cmake, "-S", source, "-B", build, "-G", generator, "-DFERROWIND_BUILD_TESTS=OFF",
                        "-DFERROWIND_BUILD_BENCH=OFF", "--graphviz=" + dot],
                       check=True, stdout=subprocess.DEVNULL)
        with open(dot, encoding="utf-8") as f:
            return f.read()


def check(source, dot_text):
    """The problems found, as lines of text; empty when the layers hold."""
    problems = []
    targets = own_targets(parse_graphviz(dot_text))
    if not targets:
        problems.append("the target graph names none of the project's libraries")
    cycle = find_cycle(targets)
    if cycle:
        problems.append("target cycle: " + " -> ".join(cycle))
    cycle = find_cycle(folder_graph(source))
    if cycle:
        problems.append("folder cycle: " + " -> ".join(cycle))
    return problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("source")
    parser.add_argument("--cmake", default="cmake")
    parser.add_argument("--generator", default="Ninja")
    parser.add_argument("--dot")
    args = parser.parse_args()
    if args.dot:
        with open(args.dot, encoding="utf-8") as f:
            dot_text = f.read()
    else:
        dot_text = configure_graphviz(args.source, args.cmake, args.generator)
    problems = check(args.source, dot_text)
    for line in problems:
        print(line)
    if not problems:
        print("layers run one way: no cycle among targets or folders")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
