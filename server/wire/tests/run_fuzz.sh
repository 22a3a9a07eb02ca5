#!/bin/sh
# Builds the frame-cutting fuzz target with clang (libFuzzer, address and
# undefined-behaviour sanitizers) and runs it for a bounded time.
#   run_fuzz.sh <server source dir> <work dir> <seconds>
# Exit 77 (skipped) when clang is not installed.
set -eu
SRC=$1
WORK=$2
SECONDS_TO_RUN=$3
CXX=${KAVO_FUZZ_CXX:-clang++}
if ! command -v "$CXX" >/dev/null 2>&1; then
  echo "no $CXX: fuzz test skipped"
  exit 77
fi
mkdir -p "$WORK/corpus"
W=$SRC/wire
"$CXX" -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$SRC" -o "$WORK/fuzz_frames" \
  "$W/tests/fuzz_frames.cpp" "$W/tests/fuzz_stubs.cpp" \
  "$W/wire_header.cpp" "$W/wire_errmsg.cpp" "$W/wire_pctrl.cpp" "$W/wire_table.cpp" "$W/wire_dispatch.cpp"

# Seeds: a request of code 201 in a frame, two requests in one frame, an
# empty frame, a short header.
H201=$(printf '%-200s<' '000201000044000201000200     F')
printf '\001%s' "000207$H201" > "$WORK/corpus/one"
printf '\007%s' "000408$H201$H201" > "$WORK/corpus/two"
printf '\001%s' "000006000207$H201" > "$WORK/corpus/empty_then_one"
printf '\003%s' "000050000044000044000201000020xxxxxxxxxxxxxxxxxxxx" > "$WORK/corpus/short_header"

# Long seeds, so that mutation starts from frames near the 30006-byte limit:
# one request of the largest size, 140 requests in one frame, and 60
# continued requests (resent first parts of a reply, first response 'F',
# request again '2').
# req CODE TOTAL [AIO FIRST RESEND]: a request of TOTAL bytes ('<' last).
req() {
  total=$2
  head=$(printf '%06d000044%06d000200     F    %1s  %1s       %-20s' "$total" "$1" "${3:- }" "${4:- }" SEEDCTX)
  bb=$(printf '%-42s%06d' "BLACKBOX" "${5:-0}")
  printf '%-200s' "$head$bb" | head -c 200
  head -c $((total - 201)) /dev/zero | tr '\0' x
  printf '<'
}
frame() { printf '%06d' $(($1 + 6)); }
{ printf '\077'; frame 30000; req 201 30000; } > "$WORK/corpus/largest"
{ printf '\077'; frame $((140 * 201)); i=0; while [ $i -lt 140 ]; do req 384 201; i=$((i + 1)); done; } \
  > "$WORK/corpus/many"
{ printf '\077'; frame $((60 * 442)); i=0; while [ $i -lt 60 ]; do req 210 442 2 F 442; i=$((i + 1)); done; } \
  > "$WORK/corpus/continued"

cd "$WORK"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ./fuzz_frames -max_total_time="$SECONDS_TO_RUN" -max_len=32000 -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 corpus
