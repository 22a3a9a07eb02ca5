#!/usr/bin/env bash
# The client at rest: what `make run` runs (scripts/run, in a folder of its
# own: the default node, the first-use settings, the README's logon), the
# client KAVO left on a page (the Overview unless told) at the 5-second
# refresh, and the CPU time KAVO takes per refresh and its resident memory,
# read from /proc over whole windows after a warm-up. Prints one line per
# window and min / median / max; it asserts nothing.
#
#   client/main/bench/at_rest_bench.sh [build] [options]
#     --port N        the server's port (default 7401; FTP takes N + 20)
#     --warmup S      seconds from the logon to the first window (default 60)
#     --window S      seconds per window (default 60)
#     --windows N     windows (default 3)
#     --page SHEET    a tab sheet clicked before the warm-up (repeatable; the
#                     sheets of the page's tab path, outermost first)
#     --size WxH      the window's size (default the first-use 796x568)
#     --shots DIR     pictures of the window go to DIR: one at the end of
#                     the warm-up, and after the windows one per --shot
#     --shot "WxH SHEET..."  a picture at that size of the page the sheets
#                     lead to (clicked in order), a refresh after the clicks
#     --layout        beside each picture, the hook's layout answer (its
#                     faults and overlaps) in a .txt of the picture's name
#
# Without a display it runs under xvfb-run. Run it on the cores you compare
# on, e.g. `taskset -c 2-14 client/main/bench/at_rest_bench.sh build`.
set -euo pipefail
top="$(cd "$(dirname "$0")/../../.." && pwd)"
args=("$@")
build="$top/build"
if [ $# -gt 0 ] && [ "${1#--}" = "$1" ]; then build="$1"; shift; fi
case "$build" in /*) ;; *) build="$PWD/$build" ;; esac
port=7401 warmup=60 window=60 windows=3 size=796x568 shots="" layout=""
pages=() shot_specs=()
while [ $# -gt 0 ]; do
  case "$1" in
    --port) port="$2"; shift 2 ;;
    --warmup) warmup="$2"; shift 2 ;;
    --window) window="$2"; shift 2 ;;
    --windows) windows="$2"; shift 2 ;;
    --page) pages+=("$2"); shift 2 ;;
    --size) size="$2"; shift 2 ;;
    --shots) shots="$2"; shift 2 ;;
    --shot) shot_specs+=("$2"); shift 2 ;;
    --layout) layout=1; shift ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${KAVO_AT_REST_XVFB:-}" ]; then
  export KAVO_AT_REST_XVFB=1
  exec xvfb-run -a -s '-screen 0 1600x1000x24' "$0" ${args[@]+"${args[@]}"}
fi

automate="$build/client/main/kavo-automate"
for exe in "$automate" "$build/client/main/KAVO" "$build/server/core/JQKAVO"; do
  [ -x "$exe" ] || { echo "missing $exe (build it first)" >&2; exit 1; }
done
dir="$(mktemp -d "${TMPDIR:-/tmp}/kavo-at-rest.XXXXXX")"
sock="$dir/kavo.sock"
export KAVO_PORT="$port" KAVO_RUN_NODE="$dir/node" KAVO_RUN_SETTINGS="$dir/client" HOME="$dir" \
  XDG_CONFIG_HOME="$dir/config" XDG_DATA_HOME="$dir/data" XDG_RUNTIME_DIR="$dir" KAVO_WINDOWS_DIR="$dir/windows" \
  KAVO_AUTOMATION="$sock" KAVO_DIALOG_AUTOCLOSE_MS=50 TZ=UTC
unset KAVO_NODE QT_QPA_PLATFORM
chmod 700 "$dir"

"$top/scripts/run" "$build" > "$dir/run.out" 2>&1 &
runpid=$!
finish() {
  kill -TERM "$runpid" 2>/dev/null || true
  wait "$runpid" 2>/dev/null || true
  KAVO_NODE="$dir/node" "$build/server/platform/proc/kavo-ps" stop-all > /dev/null 2>&1 || true
  rm -rf "$dir"
}
trap finish EXIT
trap 'exit 1' INT TERM

ask() { "$automate" "$sock" "$@"; }
# A picture of the window, and with --layout the layout answer beside it.
shoot() {
  ask grab "$1.png" > /dev/null
  if [ -n "$layout" ]; then ask layout > "$1.txt" || true; fi
}
# The client's start and the password line of the first run.
for _ in $(seq 1 900); do
  grep -q 'the client KAVO runs' "$dir/run.out" 2>/dev/null && ask page > /dev/null 2>&1 && break
  kill -0 "$runpid" 2>/dev/null || { cat "$dir/run.out" >&2; exit 1; }
  sleep 0.2
done
kavo="$(pgrep -P "$runpid" -x KAVO | head -n 1)"
[ -n "$kavo" ] || { echo "the client did not start" >&2; cat "$dir/run.out" >&2; exit 1; }
read -r user pw < <(sed -n 's/.*log on as \([^ ]*\) with the password \([^ ]*\) .*/\1 \2/p' "$dir/run.out" | head -n 1)
ask resize "${size%x*}" "${size#*x}" > /dev/null
ask click Main_Button_Security > /dev/null
ask set Security_Edit_UserId text "$user" > /dev/null
ask set Security_Edit_Password text "$pw" > /dev/null
pw=""
ask click Security_Button_Logon > /dev/null
for sheet in ${pages[@]+"${pages[@]}"}; do ask click "$sheet" > /dev/null; done
sleep "$warmup"
if [ -n "$shots" ]; then
  mkdir -p "$shots"
  shots="$(cd "$shots" && pwd)"
  shoot "$shots/at-rest-page$(ask page | sed 's/^ok //')-$size"
fi

hz="$(getconf CLK_TCK)"
# utime + stime of the client, in clock ticks (fields 14 and 15 after the name).
ticks() { sed 's/^.*) //' "/proc/$kavo/stat" | awk '{ print $12 + $13 }'; }
rss_mb() { awk '/^VmRSS:/ { printf "%.0f", $2 / 1024 }' "/proc/$kavo/status"; }
echo "KAVO at rest on page $(ask page | sed 's/^ok //'), window $size, refresh 5 s; cores $(taskset -pc "$kavo" | sed 's/.*: //');" \
  "host $(nproc --all) CPUs, load $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-8s %10s %14s %10s %s\n' window "cpu %" "ms/refresh" "RSS MB" "load (1 min)"
results=()
for w in $(seq 1 "$windows"); do
  t0="$(ticks)" s0="$(date +%s.%N)"
  sleep "$window"
  t1="$(ticks)" s1="$(date +%s.%N)"
  line="$(awk -v a="$t0" -v b="$t1" -v s="$s0" -v e="$s1" -v hz="$hz" \
    'BEGIN { cpu = (b - a) / hz; el = e - s; printf "%.2f %.1f", 100 * cpu / el, 1000 * cpu / (el / 5) }')"
  rss="$(rss_mb)"
  printf '%-8s %10s %14s %10s %s\n' "$w" ${line} "$rss" "$(cut -d' ' -f1 /proc/loadavg)"
  results+=("${line} ${rss}")
done
printf '%s\n' "${results[@]}" | awk '
  { c[NR] = $1; m[NR] = $2; r[NR] = $3 }
  function sort(a, n,   i, j, t) { for (i = 2; i <= n; ++i) for (j = i; j > 1 && a[j - 1] > a[j]; --j) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t } }
  END {
    n = NR; sort(c, n); sort(m, n); sort(r, n)
    mid = int((n + 1) / 2)
    printf "min/median/max: %.2f / %.2f / %.2f %% of a core, %.1f / %.1f / %.1f ms per refresh, RSS %d / %d / %d MB\n",
      c[1], c[mid], c[n], m[1], m[mid], m[n], r[1], r[mid], r[n]
  }'
n=0
for spec in ${shot_specs[@]+"${shot_specs[@]}"}; do
  [ -n "$shots" ] || break
  n=$((n + 1))
  read -r -a words <<< "$spec"
  ask resize "${words[0]%x*}" "${words[0]#*x}" > /dev/null
  for sheet in "${words[@]:1}"; do ask click "$sheet" > /dev/null; done
  sleep 8
  shoot "$shots/shot$n-page$(ask page | sed 's/^ok //')-${words[0]}"
done
