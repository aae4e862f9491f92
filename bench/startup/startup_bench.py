#!/usr/bin/env python3
"""Start-up time of the shell against the floor program: from the start of
the process until the loopback server receives the beacon of the page's
inline script.  Both load the same page in the same session, alternately.
A moment after the beacon, the proportional set size (PSS, from
/proc/<pid>/smaps_rollup) of the program's own process and of its whole
tree (the web engine's processes are its descendants) is taken too.

    startup_bench.py FLOOR_PROGRAM [RUNS]
"""

import os
import statistics
import sys
import time

import ferrowind_harness as h

# After the beacon the page has loaded; this lets the processes settle (the
# shell's update check, the web process's first paint) before memory is read.
SETTLE_SECONDS = 1.0


def pss_kib(pid):
    """The process's PSS in KiB, or None when it has gone."""
    try:
        with open("/proc/%d/smaps_rollup" % pid) as f:
            for line in f:
                if line.startswith("Pss:"):
                    return int(line.split()[1])
    except (FileNotFoundError, ProcessLookupError, PermissionError):
        return None
    return None


def descendants(pid):
    """pid and every process below it."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                # The name (field 2) may hold spaces; the parent follows ") S ".
                parent = int(f.read().rsplit(")", 1)[1].split()[1])
        except (FileNotFoundError, ProcessLookupError, IndexError, ValueError):
            continue
        children.setdefault(parent, []).append(int(entry))
    tree, todo = [], [pid]
    while todo:
        current = todo.pop()
        tree.append(current)
        todo.extend(children.get(current, []))
    return tree


def memory_after_load(pid):
    """(own PSS, tree PSS) in MiB."""
    own = pss_kib(pid) or 0
    tree = sum(pss_kib(p) or 0 for p in descendants(pid))
    return own / 1024.0, tree / 1024.0

PAGE = ("<!doctype html><html><body>start-up<script>"
        + h.beacon_script("ready", "performance.now()") + "</script></body></html>")


def one_run(session, start, window_name, count):
    began = time.monotonic()
    proc = start()
    session.server.wait_for_request("/beacon/ready", method="POST", count=count)
    elapsed = time.monotonic() - began
    time.sleep(SETTLE_SECONDS)
    memory = memory_after_load(proc.pid)
    for window in session.wait_for_windows(window_name, 1):
        session.close_window(window)
    if proc.wait() != 0:
        raise RuntimeError("%s ended with %s: %s" % (window_name, proc.returncode, proc.stderr))
    return elapsed, memory


def main():
    floor = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    with h.Session() as s:
        s.server.route("/", h.page(PAGE))
        programs = {
            "ferrowind-desktop": (lambda: s.run_shell(), "Ferrowind"),
            "floor": (lambda: s.run_shell(program=floor, args=[s.server.origin + "/"]), "Floor"),
        }
        times = {name: [] for name in programs}
        memory = {name: [] for name in programs}
        beacons = 0
        # One warm-up each (page cache, data directory, fonts), then alternate.
        for round_number in range(runs + 1):
            for name, (start, window_name) in programs.items():
                beacons += 1
                elapsed, pss = one_run(s, start, window_name, beacons)
                if round_number > 0:
                    times[name].append(elapsed)
                    memory[name].append(pss)
        for name, values in times.items():
            print("%-18s median %7.1f ms  (min %.1f, max %.1f, %d runs)" % (
                name, 1000 * statistics.median(values), 1000 * min(values),
                1000 * max(values), len(values)))
        ratio = statistics.median(times["ferrowind-desktop"]) / statistics.median(times["floor"])
        print("shell / floor: %.3f" % ratio)
        # Memory run by run, side by side: the web processes' share moves
        # between runs, so each run's difference says more than the medians.
        print("PSS after load, MiB (own process / whole tree):")
        for i, (shell, floor_pss) in enumerate(zip(memory["ferrowind-desktop"], memory["floor"])):
            print("  run %2d  shell %6.1f / %6.1f   floor %6.1f / %6.1f   difference %+5.1f / %+5.1f" % (
                i + 1, shell[0], shell[1], floor_pss[0], floor_pss[1],
                shell[0] - floor_pss[0], shell[1] - floor_pss[1]))
        for part, label in ((0, "own process"), (1, "whole tree")):
            diffs = [a[part] - b[part] for a, b in zip(memory["ferrowind-desktop"], memory["floor"])]
            print("shell - floor, %-11s median %+5.1f MiB (min %+.1f, max %+.1f)" % (
                label, statistics.median(diffs), min(diffs), max(diffs)))


if __name__ == "__main__":
    main()
