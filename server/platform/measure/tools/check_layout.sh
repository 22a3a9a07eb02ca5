#!/bin/sh
# Runs the layout generator into a temporary folder and compares what it
# writes with the committed layout header, field table and documents.
#   check_layout.sh <measure area folder> <work folder>
set -eu
AREA=$1
WORK=$2
rm -rf "$WORK"
mkdir -p "$WORK"
python3 "$AREA/tools/gen_layout.py" "$WORK"
status=0
for f in meas_layout.h meas_fields.cpp; do
  diff -u "$AREA/$f" "$WORK/$f" || status=1
done
for f in "$WORK"/layouts/*.md; do
  diff -u "$AREA/layouts/$(basename "$f")" "$f" || status=1
done
for f in "$AREA"/layouts/*.md; do
  [ -e "$WORK/layouts/$(basename "$f")" ] || { echo "not generated: layouts/$(basename "$f")"; status=1; }
done
[ $status -eq 0 ] && echo "the committed layouts are the generator's"
exit $status
