#!/usr/bin/env python3
"""Start-up time of the shell against the floor program: from the start of
the process until the loopback server receives the beacon of the page's
inline script.  Both load the same page in the same session, alternately.

    startup_bench.py FLOOR_PROGRAM [RUNS]
"""

import os
import statistics
import sys
import time

import ferrowind_harness as h

PAGE = ("<!doctype html><html><body>start-up<script>"
        + h.beacon_script("ready", "performance.now()") + "</script></body></html>")


def one_run(session, start, window_name, count):
    began = time.monotonic()
    proc = start()
    session.server.wait_for_request("/beacon/ready", method="POST", count=count)
    elapsed = time.monotonic() - began
    for window in session.wait_for_windows(window_name, 1):
        session.close_window(window)
    if proc.wait() != 0:
        raise RuntimeError("%s ended with %s: %s" % (window_name, proc.returncode, proc.stderr))
    return elapsed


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
        beacons = 0
        # One warm-up each (page cache, data directory, fonts), then alternate.
        for round_number in range(runs + 1):
            for name, (start, window_name) in programs.items():
                beacons += 1
                elapsed = one_run(s, start, window_name, beacons)
                if round_number > 0:
                    times[name].append(elapsed)
        for name, values in times.items():
            print("%-18s median %7.1f ms  (min %.1f, max %.1f, %d runs)" % (
                name, 1000 * statistics.median(values), 1000 * min(values),
                1000 * max(values), len(values)))
        ratio = statistics.median(times["ferrowind-desktop"]) / statistics.median(times["floor"])
        print("shell / floor: %.3f" % ratio)


if __name__ == "__main__":
    main()
