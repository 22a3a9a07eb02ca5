#!/usr/bin/env bash
# Request 243 end to end on loopback: the real family (kavo-server) on a node
# of its own with history on, whose HST01DB holds INTERVALS 10-second
# intervals (16 CPUs, PROCESSES processes, written as the writer packs them)
# ending ten minutes ago, and kavo-request walking 243 for CPU 0's busy
# percent from before the first interval to the end, re-sending each reply's
# last block (--continue) as a client does.
# Prints the walk's elapsed and CPU time, its round trips (frames), the
# values, and the CPU time each process of the family spent meanwhile.
# Usage: hreq_loopback.sh BUILD_DIR [INTERVALS [PROCESSES [PORT [CONF_LINE...]]]]
#   (default a week: 60480, 300, 7361); each CONF_LINE is a further line of
#   the server's configuration, e.g. 'tcpip-write-bytes-sec 0' (no write
#   limit; by default the limit is the processor's, 900,000 bytes a second
#   here, and a week's 25 MB of replies take 28 s at that rate).
set -euo pipefail
top="$(cd "$(dirname "$0")/../../.." && pwd)"
build=${1:?build folder}
case "$build" in /*) ;; *) build="$PWD/$build" ;; esac
n=${2:-60480}
procs=${3:-300}
port=${4:-7361}
extra=()
for line in "${@:5}"; do extra+=(--conf "$line"); done
dir=$(mktemp -d)
node="$dir/node"
ps="$build/server/platform/proc/kavo-ps"
srv=""
cleanup() {
  if [ -n "$srv" ]; then
    kill -TERM "$srv" 2>/dev/null || true
    wait "$srv" 2>/dev/null || true
  fi
  rm -rf "$dir"
}
trap cleanup EXIT
mkdir -p "$node"
(cd "$top/node/default" && tar cf - --exclude=./run --exclude=./log .) | (cd "$node" && tar xf -)
export KAVO_NODE="$node"
# The week ends ten minutes before now (well inside level 1's delete age),
# on a 10-second boundary; the writer adds this host's intervals after it.
now=$(date -u +%s)
start=$(( (now - 600 - 10 * n) / 10 * 10 ))
"$build/server/history/history_hreq_bench" --fill-only "$(date -u -d "@$start" +%Y%m%d%H%M%S)" "$n" "$procs"
# Level 1 only, so that no consolidation round runs over the week meanwhile.
"$top/server/core/tools/kavo-server" --node "$node" --port "$port" --build "$build" \
  --conf 'hst01db $DATA.HIST.HST01DB' "${extra[@]+"${extra[@]}"}" > "$dir/server.log" 2>&1 &
srv=$!
hexport="$(printf ':%04X ' "$port")"
for _ in $(seq 1 300); do
  if grep -q "^ *[0-9]*: [0-9A-F]*${hexport}[0-9A-F:]* 0A " /proc/net/tcp /proc/net/tcp6 2>/dev/null; then break; fi
  kill -0 "$srv" 2>/dev/null || { cat "$dir/server.log" >&2; exit 1; }
  sleep 0.2
done
# The family settles (its collectors' first samples) before the walk.
sleep 10
# CPU time (clock ticks) of every process of the node's family: "pid label
# ticks" (kavo-ps: CPU,PIN NAME PID PRI PROGRAM, NAME blank when unnamed).
cpu_of_family() {
  "$ps" list 2>/dev/null | awk 'NR > 1 { if ($2 ~ /^\$/) print $3, $2 "(" $NF ")"; else print $2, "-(" $NF ")" }' |
    while read -r pid label; do
      [ -r "/proc/$pid/stat" ] || continue
      echo "$pid $label $(awk '{ print $14 + $15 }' "/proc/$pid/stat")"
    done | sort
}
# 243: start 2000-01-01 (before every record), forward, database 1, counter
# 2 (CPU busy percent) of CPU 0.
params="$(printf '%-99s' "200000000000000000002 1000020")"
# The server computes replies ahead of the client (client acceleration, on
# by default): the frames that follow the one that asks for the
# continuation come unasked, so the walk reads frames until none has come
# for 2 seconds, and those 2 seconds are taken off its elapsed time.
quiet_ms=2000
request=("$build/server/wire/kavo-request" --port "$port" --code 243 --ascii "$params"
         --continue 1000000 --frames 1000000000 --wait "$quiet_ms")
for turn in 1 2 3; do
  cpu_of_family > "$dir/cpu0"
  /usr/bin/time -f "kavo-request elapsed_s %e cpu_s %U+%S" "${request[@]}" > "$dir/walk.txt" 2> "$dir/time.txt"
  cpu_of_family > "$dir/cpu1"
  # HREQ_LOOPBACK_KEEP=FILE keeps the last walk's output.
  [ -z "${HREQ_LOOPBACK_KEEP:-}" ] || cp "$dir/walk.txt" "$HREQ_LOOPBACK_KEEP"
  values=$(awk '/^data / { if (substr($0, 6 + 111, 14) ~ /^[0-9]+$/) v++ } END { print v + 0 }' "$dir/walk.txt")
  frames=$(grep -c '^frame ' "$dir/walk.txt" || true)
  # A round trip: a request sent (the first and each continuation).
  trips=$(awk '/^flag_aio [123]$/ { n++ } END { print n + 1 }' "$dir/walk.txt")
  blocks=$(grep -c '^block ' "$dir/walk.txt" || true)
  errors=$(grep '^error_text .' "$dir/walk.txt" | sort | uniq -c | head -3 || true)
  read -r elapsed cpu < <(awk -v q="$quiet_ms" '/elapsed_s/ { printf "%.2f %s\n", $3 - q / 1000, $5 }' "$dir/time.txt")
  echo "loopback turn $turn values $values blocks $blocks frames $frames round_trips $trips elapsed_s $elapsed cpu_s $cpu (kavo-request)"
  [ -z "$errors" ] || echo "  error texts: $errors"
  echo "  the family's CPU time during the walk (s):"
  join "$dir/cpu0" "$dir/cpu1" |
    awk -v hz="$(getconf CLK_TCK)" '{ d = ($5 - $3) / hz; if (d > 0) printf "    %-28s pid %-8s %.2f\n", $2, $1, d }'
done
