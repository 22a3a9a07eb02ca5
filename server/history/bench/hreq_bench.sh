#!/usr/bin/env bash
# Request 243 over a week of 10-second level-1 data beside `rrdtool fetch`
# over the same figures of CPU 0 (an rrd file at a 10-second step, built and
# filled as rrd_bench.sh does), by turns on the same host.
# Usage: hreq_bench.sh BUILD_DIR [INTERVALS [PROCESSES [TURNS]]]   (default a week: 60480, 300, 5)
# Each turn runs the walks of 243 (history_hreq_bench --walk-only: three
# walks, one with the client's echo, three bare scans) and then one fetch;
# the last lines give the best and the median of each.
set -euo pipefail
top="$(cd "$(dirname "$0")/../../.." && pwd)"
build=${1:?build folder}
case "$build" in /*) ;; *) build="$PWD/$build" ;; esac
n=${2:-60480}
procs=${3:-300}
turns=${4:-5}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
node="$dir/node"
mkdir -p "$node"
(cd "$top/node/default" && tar cf - --exclude=./run --exclude=./log .) | (cd "$node" && tar xf -)
start=1714521600   # 2024-05-01 00:00 GMT, the first interval of the fill
KAVO_NODE="$node" "$build/server/history/history_hreq_bench" --fill-only 20240501000000 "$n" "$procs" "$dir/values"
rrdtool create "$dir/cpu0.rrd" --start $((start - 10)) --step 10 DS:busy:GAUGE:20:U:U "RRA:AVERAGE:0.5:1:$n"
awk -v f="$dir/cpu0.rrd" '{ print "update " f " " $0 }' "$dir/values" | rrdtool - > /dev/null
end=$((start + 10 * (n - 1)))
# The fill's pages on disk before the turns, so that no write-back runs
# beside them.
sync
# rrdtool fetch: elapsed and CPU time of the process (bash's own timing, to
# the millisecond).
TIMEFORMAT='rrdtool fetch elapsed_s %3R cpu_s %3U+%3S'
for turn in $(seq 1 "$turns"); do
  echo "turn $turn"
  KAVO_NODE="$node" "$build/server/history/history_hreq_bench" --walk-only
  { time rrdtool fetch "$dir/cpu0.rrd" AVERAGE -r 10 -s $((start - 10)) -e "$end" > "$dir/fetch.txt"; } 2>&1
  echo "rrdtool rows $(grep -c ':' "$dir/fetch.txt")"
done | tee "$dir/turns.txt"
# Best and median over the turns: 243's walks (not the echo) and the fetches.
summary() {
  sort -n | awk -v what="$1" '{ v[NR] = $1 } END { if (NR) printf "%s best %.4f median %.4f (%d)\n", what, v[1], v[int((NR + 1) / 2)], NR }'
}
awk '$1 == "hreq" { print $7 }' "$dir/turns.txt" | summary "243 elapsed_s"
awk '$1 == "hreq" { print $9 }' "$dir/turns.txt" | summary "243 cpu_s"
awk '$1 == "rrdtool" && $2 == "fetch" { print $4 }' "$dir/turns.txt" | summary "fetch elapsed_s"
awk '$1 == "rrdtool" && $2 == "fetch" { split($6, c, "+"); print c[1] + c[2] }' "$dir/turns.txt" | summary "fetch cpu_s"
