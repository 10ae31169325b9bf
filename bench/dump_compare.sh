#!/bin/sh
# `xbtool dump` beside pgdbf on the same DATA-shaped table in the same run: both convert every
# record to text (JSON lines, SQL) written to /dev/null; medians of RUNS whole-process runs on a
# warm page cache. The aim is a ratio of at most 0.33.
#   bench/dump_compare.sh BUILD_DIR [ROWS] [RUNS]      (ROWS default 1000000, RUNS 5)
set -eu
BUILD=${1:?usage: dump_compare.sh BUILD_DIR [ROWS] [RUNS]}
ROWS=${2:-1000000}
RUNS=${3:-5}
XBTOOL=$BUILD/program/xbtool
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT INT TERM

now() { date +%s.%N; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "making $ROWS rows in $WORK/data.dbf"
"$BUILD/bench/bench_scan" --make-table "$WORK/data.dbf" "$ROWS"
cat "$WORK/data.dbf" "$WORK/data.fpt" > /dev/null
printf 'output of one dump: %s bytes\n' "$("$XBTOOL" dump "$WORK/data.dbf" | wc -c)"

: > "$WORK/ours"
: > "$WORK/pg"
i=0
while [ "$i" -lt "$RUNS" ]; do
    t0=$(now); "$XBTOOL" dump "$WORK/data.dbf" > /dev/null; t1=$(now)
    echo "$t1 - $t0" | bc >> "$WORK/ours"
    t0=$(now); pgdbf -s cp1250 -m "$WORK/data.fpt" "$WORK/data.dbf" > /dev/null; t1=$(now)
    echo "$t1 - $t0" | bc >> "$WORK/pg"
    i=$((i + 1))
done
ours=$(median < "$WORK/ours")
pg=$(median < "$WORK/pg")
ratio=$(echo "scale=3; $ours / $pg" | bc)

printf '\n%-30s %10s\n' "converter ($ROWS rows)" "seconds"
printf '%-30s %10.3f\n' "xbtool dump" "$ours"
printf '%-30s %10.3f\n' "pgdbf" "$pg"
printf '\nxbtool dump / pgdbf: %s (aim at most 0.33: %s)\n' "$ratio" \
    "$(if [ "$(echo "$ratio <= 0.33" | bc)" = 1 ]; then echo met; else echo MISSED; fi)"
