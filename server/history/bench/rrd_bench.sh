#!/usr/bin/env bash
# The same figures with rrdtool: 16 CPUs, 27 figures each (the CPU history
# record's sums), the four levels of HST01DB..HST04DB as round-robin
# archives (120 s for 14 days, 600 s for 28 days, 1 hour for 60 days, 1 day
# for 600 days). Feeds INTERVALS intervals through one "rrdtool -" session
# and prints the bytes on disk per stored sample and the cost per interval.
# Usage: rrd_bench.sh [INTERVALS]   (default 720, one day)
set -euo pipefail
n=${1:-720}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
start=1714521600   # 2024-05-01 00:00 GMT
ds=""
for i in $(seq 1 27); do ds="$ds DS:f$i:GAUGE:240:U:U"; done
rra="RRA:AVERAGE:0.5:1:10080 RRA:AVERAGE:0.5:5:4032 RRA:AVERAGE:0.5:30:1440 RRA:AVERAGE:0.5:720:600"
for c in $(seq 0 15); do
  # shellcheck disable=SC2086
  rrdtool create "$dir/cpu$c.rrd" --start $((start - 120)) --step 120 $ds $rra
done
cmds="$dir/cmds"
awk -v n="$n" -v s="$start" -v d="$dir" 'BEGIN { srand(1);
  for (i = 0; i < n; i++) for (c = 0; c < 16; c++) {
    line = "update " d "/cpu" c ".rrd " (s + 120 * i);
    for (f = 0; f < 27; f++) line = line ":" int(rand() * 10000000);
    print line } }' > "$cmds"
t0=$(date +%s%N)
rrdtool - < "$cmds" > /dev/null
t1=$(date +%s%N)
bytes=$(du -cb "$dir"/*.rrd | tail -1 | cut -f1)
echo "rrdtool intervals $n"
echo "rrdtool bytes_on_disk $bytes"
awk -v b="$bytes" -v n="$n" 'BEGIN { printf "rrdtool bytes_per_sample %.1f\n", b / (n * 16) }'
awk -v a="$t0" -v b="$t1" -v n="$n" 'BEGIN { printf "rrdtool us_per_interval %.1f\n", (b - a) / 1000 / n }'
