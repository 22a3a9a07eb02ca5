#!/usr/bin/env bash
# Request 243 over a week of 10-second level-1 data beside `rrdtool fetch`
# over the same figures of CPU 0 (an rrd file at a 10-second step, built and
# filled as rrd_bench.sh does), by turns on the same host.
# Usage: hreq_bench.sh BUILD_DIR [INTERVALS [PROCESSES]]   (default a week: 60480, 300)
set -euo pipefail
build=${1:?build folder}
n=${2:-60480}
procs=${3:-300}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
start=1714521600   # 2024-05-01 00:00 GMT, the first interval of the fill
"$build/server/history/history_hreq_bench" "$n" "$procs" "$dir/values" | tee "$dir/hreq.txt"
rrdtool create "$dir/cpu0.rrd" --start $((start - 10)) --step 10 DS:busy:GAUGE:20:U:U "RRA:AVERAGE:0.5:1:$n"
awk -v f="$dir/cpu0.rrd" '{ print "update " f " " $0 }' "$dir/values" | rrdtool - > /dev/null
end=$((start + 10 * (n - 1)))
# rrdtool fetch: elapsed and CPU time of the process (bash's own timing,
# to the millisecond), five turns (the program above ran its turns of 243
# on the same data).
TIMEFORMAT='rrdtool fetch elapsed_s %3R cpu_s %3U+%3S'
for turn in 1 2 3 4 5; do
  time rrdtool fetch "$dir/cpu0.rrd" AVERAGE -r 10 -s $((start - 10)) -e "$end" > "$dir/fetch.txt"
  echo "rrdtool rows $(grep -c ':' "$dir/fetch.txt")"
done 2>&1
