#!/bin/sh
# Runs alternately under Xvfb, and prints each run's figures, then the
# medians and the ratios:
#   framework  the framework-layer program, its page calling the page API
#   direct     the same, the page posting the bridge's wire format itself
#   echo       the same, the page posting it to the floor's handler
#   floor      the floor program
#   wire       the floor, its page posting the bridge's wire format
# So framework/direct is the page API, direct/echo the shell's handling of a
# call, echo/wire the rest of the shell's process, wire/floor the format.
#   bridge_bench.sh ROUNDTRIP_APP FLOOR_PROGRAM   (RUNS, CALLS, BATCH, BULK: counts)
set -eu
app=$1
floor=$2
runs=${RUNS:-5}
query="calls=${CALLS:-10000}&batch=${BATCH:-500}&bulk=${BULK:-9}"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
programs="app direct echo floor wire"
i=0
while [ "$i" -lt "$runs" ]; do
  # Each round starts one program later, so that no program always runs
  # first, just after the last round's processes have ended.
  order=$(echo $programs | awk -v r="$i" '{ for (k = 0; k < NF; k++) printf "%s ", $((k + r) % NF + 1) }')
  for which in $order; do
    program=$floor
    args=$query
    case $which in app | direct | echo) program=$app ;; esac
    case $which in direct | echo | wire) args="$query&$which=1" ;; esac
    # Each run has a data folder of its own and is bounded in time.
    XDG_DATA_HOME="$out/data-$which-$i" timeout 300 \
      xvfb-run -a -s "-screen 0 1280x1024x24" dbus-run-session -- "$program" "$args" \
      2>>"$out/$which.err" | grep '^{' >>"$out/$which.jsonl" || {
        echo "$which run $i failed:" >&2; cat "$out/$which.err" >&2; exit 1; }
  done
  i=$((i + 1))
done
python3 - "$out/app.jsonl" "$out/direct.jsonl" "$out/echo.jsonl" "$out/floor.jsonl" "$out/wire.jsonl" <<'PY'
import json, statistics, sys
runs = [[json.loads(l) for l in open(p)] for p in sys.argv[1:6]]
for name, rows in zip(("framework", "direct", "echo", "floor", "wire"), runs):
    for r in rows:
        if "error" in r:
            sys.exit("%s: %s" % (name, r["error"]))
        print("%-9s granted median %.3f ms (p90 %.3f), refused median %.3f ms (p90 %.3f) over %d calls each;"
              " 10 MB echo median %.1f ms, %.0f MB/s"
              % (name, r["small_median_ms"], r["small_p90_ms"], r["refused_median_ms"], r["refused_p90_ms"],
                 r["small_calls"], r["bulk_median_ms"], r["bulk_mb_per_s"]))
app, direct, echo, floor, wire = runs
med = lambda rows, k: statistics.median(r[k] for r in rows)
# The programs alternate; a round's runs saw about the same load, so the
# median of the rounds' ratios is steadier than the ratio of the medians.
paired = lambda a_rows, f_rows, k: statistics.median(a[k] / f[k] for a, f in zip(a_rows, f_rows))
keys = (("granted call median", "small_median_ms"), ("granted call p90", "small_p90_ms"),
        ("refused call median", "refused_median_ms"), ("refused call p90", "refused_p90_ms"))
for label, key in keys:
    print("%-20s framework / floor: %.2fx (round by round %.2fx; aim <= 1.05x)"
          % (label, med(app, key) / med(floor, key), paired(app, floor, key)))
# The gap, step by step from the floor to the framework program.
steps = (("wire / floor", wire, floor), ("echo / wire", echo, wire),
         ("direct / echo", direct, echo), ("framework / direct", app, direct))
for label, key in keys:
    print("%-20s %s" % (label, ", ".join("%s %.2fx (%.2fx)" % (name, med(a, key) / med(b, key), paired(a, b, key))
                                         for name, a, b in steps)))
print("(each: ratio of the medians, and in brackets the median of the rounds' ratios)")
print("bulk throughput      framework / floor: %.2fx (aim >= 0.8x)"
      % (med(app, "bulk_mb_per_s") / med(floor, "bulk_mb_per_s")))
PY
