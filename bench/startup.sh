#!/bin/bash
# Start-up of the program to a visible main window, measured from outside: a program folder of
# its own over a data set of ROWS flats (bench/make_dataset), under a virtual X server, each run
# ended by MORVADEL_QUIT_WHEN_IDLE=1 once the main window is on the screen. The same is measured
# over the empty data set, to show what the size of DATA costs.
#   bench/startup.sh [BUILD_DIR] [RUNS] [ROWS]      (defaults: build, 20, 100000)
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="$(cd "${1:-$ROOT/build}" && pwd)"
RUNS=${2:-20}
ROWS=${3:-100000}

if [ -z "${DISPLAY:-}" ] && [ -z "${MORVADEL_STARTUP_INNER:-}" ]; then
  exec env MORVADEL_STARTUP_INNER=1 xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$BUILD" "$RUNS" "$ROWS"
fi

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT INT TERM

program_folder() { # FOLDER: the program with its TABLENEW and task table, no data folder yet
  mkdir -p "$1"
  cp "$BUILD/program/morvadel" "$BUILD/program/ULOHY.DBF" "$1/"
  cp -r "$BUILD/program/TABLENEW" "$1/"
}

program_folder "$WORK/big"
echo "making $ROWS flats in $WORK/big/DATA"
"$BUILD/bench/make_dataset" "$WORK/big/DATA" "$ROWS"
program_folder "$WORK/empty"
cp -r "$WORK/empty/TABLENEW" "$WORK/empty/DATA"

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

measure() { # LABEL FOLDER
  local times=() t0 t1 rc
  for i in $(seq 0 "$RUNS"); do
    t0=$(now_ms)
    rc=0
    MORVADEL_QUIT_WHEN_IDLE=1 timeout 20 "$2/morvadel" > "$WORK/out.txt" 2>&1 || rc=$?
    t1=$(now_ms)
    if [ "$rc" -ne 0 ]; then
      echo "$1: the program ended with $rc (a question or a failure instead of the main window?)" >&2
      cat "$WORK/out.txt" >&2
      exit 1
    fi
    [ "$i" -gt 0 ] && times+=($((t1 - t0)))  # the first run only warms the caches
  done
  printf '%s\n' "${times[@]}" | sort -n | awk -v label="$1" '
    { t[NR] = $1; sum += $1 }
    END { printf "%-22s runs %d  min %d ms  median %d ms  max %d ms  mean %.1f ms\n",
          label, NR, t[1], t[int((NR + 1) / 2)], t[NR], sum / NR }'
}

measure "$ROWS flats" "$WORK/big"
measure "empty data set" "$WORK/empty"
