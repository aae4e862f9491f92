#!/bin/sh
# Runs the framework-layer program and the floor alternately under Xvfb and
# prints each run's figures, then the medians and the ratios.
#   bridge_bench.sh ROUNDTRIP_APP FLOOR_PROGRAM   (RUNS, CALLS, BATCH, BULK: counts)
set -eu
app=$1
floor=$2
runs=${RUNS:-5}
query="calls=${CALLS:-10000}&batch=${BATCH:-500}&bulk=${BULK:-9}"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
i=0
while [ "$i" -lt "$runs" ]; do
  for which in app floor; do
    if [ "$which" = app ]; then program=$app; else program=$floor; fi
    # Each run has a data folder of its own and is bounded in time.
    XDG_DATA_HOME="$out/data-$which-$i" timeout 300 \
      xvfb-run -a -s "-screen 0 1280x1024x24" dbus-run-session -- "$program" "$query" \
      2>>"$out/$which.err" | grep '^{' >>"$out/$which.jsonl" || {
        echo "$which run $i failed:" >&2; cat "$out/$which.err" >&2; exit 1; }
  done
  i=$((i + 1))
done
python3 - "$out/app.jsonl" "$out/floor.jsonl" <<'PY'
import json, statistics, sys
runs = [[json.loads(l) for l in open(p)] for p in sys.argv[1:3]]
for name, rows in zip(("framework", "floor"), runs):
    for r in rows:
        if "error" in r:
            sys.exit("%s: %s" % (name, r["error"]))
        print("%-9s granted median %.3f ms (p90 %.3f), refused median %.3f ms (p90 %.3f) over %d calls each;"
              " 10 MB echo median %.1f ms, %.0f MB/s"
              % (name, r["small_median_ms"], r["small_p90_ms"], r["refused_median_ms"], r["refused_p90_ms"],
                 r["small_calls"], r["bulk_median_ms"], r["bulk_mb_per_s"]))
app, floor = runs
med = lambda rows, k: statistics.median(r[k] for r in rows)
# The two programs alternate; a round's pair saw about the same load, so the
# median of the rounds' ratios is steadier than the ratio of the medians.
paired = lambda k: statistics.median(a[k] / f[k] for a, f in zip(app, floor))
for label, key in (("granted call median", "small_median_ms"), ("granted call p90", "small_p90_ms"),
                   ("refused call median", "refused_median_ms"), ("refused call p90", "refused_p90_ms")):
    print("%-20s framework / floor: %.2fx (round by round %.2fx; aim <= 1.05x)"
          % (label, med(app, key) / med(floor, key), paired(key)))
print("bulk throughput      framework / floor: %.2fx (aim >= 0.8x)"
      % (med(app, "bulk_mb_per_s") / med(floor, "bulk_mb_per_s")))
PY
