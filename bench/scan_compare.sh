#!/bin/sh
# Full scan of a DATA-shaped table: our engine (bench_scan) beside python3-dbfread reading every
# record and pgdbf converting the file, on the same file in the same run; prints the ratios.
#   bench/scan_compare.sh BUILD_DIR [ROWS]        (ROWS default 1000000)
set -eu
BUILD=${1:?usage: scan_compare.sh BUILD_DIR [ROWS]}
ROWS=${2:-1000000}
BENCH=$BUILD/bench/bench_scan
PY=/usr/bin/python3
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT INT TERM

now() { date +%s.%N; }
elapsed() { echo "$2 - $1" | bc; }

echo "making $ROWS rows in $WORK/data.dbf"
"$BENCH" --make-table "$WORK/data.dbf" "$ROWS"
ls -l "$WORK/data.dbf"

t0=$(now); cat "$WORK/data.dbf" > /dev/null; t1=$(now)
plain=$(elapsed "$t0" "$t1")

out=$(MORVADEL_SCAN_TABLE="$WORK/data.dbf" "$BENCH" --benchmark_repetitions=1 --benchmark_format=csv 2>/dev/null)
ours=$(echo "$out" | awk -F, '/BM_ScanDecodeEveryField/ {print $3 / 1000; exit}')
reuse=$(echo "$out" | awk -F, '/BM_ScanDecodeReusingText/ {print $3 / 1000; exit}')
row=$(echo "$out" | awk -F, '/BM_ScanDecodeIntoRow/ {print $3 / 1000; exit}')

t0=$(now); pgdbf -s cp1250 -m "$WORK/data.fpt" "$WORK/data.dbf" > /dev/null; t1=$(now)
pg=$(elapsed "$t0" "$t1")

t0=$(now)
"$PY" -c "
import sys, dbfread
n = 0
for r in dbfread.DBF(sys.argv[1], encoding='cp1250', raw=False):
    n += len(r)
" "$WORK/data.dbf"
t1=$(now)
py=$(elapsed "$t0" "$t1")

printf '\n%-34s %10s %12s\n' "reader ($ROWS rows)" "seconds" "vs engine"
printf '%-34s %10.3f %12s\n' "reading the file (cat)" "$plain" "$(echo "scale=2; $plain / $ours" | bc)x"
printf '%-34s %10.3f %12s\n' "engine, every field a Value" "$ours" "1x"
printf '%-34s %10.3f %12s\n' "engine, every field into one row" "$row" "$(echo "scale=2; $row / $ours" | bc)x"
printf '%-34s %10.3f %12s\n' "engine, text into reused buffers" "$reuse" "$(echo "scale=2; $reuse / $ours" | bc)x"
printf '%-34s %10.3f %12s\n' "pgdbf" "$pg" "$(echo "scale=2; $pg / $ours" | bc)x"
printf '%-34s %10.3f %12s\n' "python3-dbfread" "$py" "$(echo "scale=2; $py / $ours" | bc)x"
printf '\npgdbf / engine: %sx with a new Value per field, %sx into one row\n' \
    "$(echo "scale=2; $pg / $ours" | bc)" "$(echo "scale=2; $pg / $row" | bc)"
