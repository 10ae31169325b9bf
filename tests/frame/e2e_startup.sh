#!/bin/bash
# The first start as a user meets it, on a virtual X server, through the keyboard:
#   a fresh program folder asks whether to create the data set; Yes creates it from TABLENEW and
#   the main window shows the folder in its caption; "Konec programu" ends the program; a second
#   start opens the same folder without asking; declining both offers ends the program after the
#   menu was shown, with no data folder made and nothing written to the INI file.
# Screenshots of the question and of the main window go to SHOTS_DIR.
#   e2e_startup.sh PROGRAM_DIR SHOTS_DIR
set -euo pipefail
PROGRAM=${1:?usage: e2e_startup.sh PROGRAM_DIR SHOTS_DIR}
SHOTS=${2:?usage: e2e_startup.sh PROGRAM_DIR SHOTS_DIR}

for tool in xvfb-run xdotool import; do
  command -v "$tool" > /dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

WORK=$(mktemp -d)
PID=
cleanup() { [ -n "$PID" ] && kill "$PID" 2> /dev/null; rm -rf "$WORK"; }
trap cleanup EXIT INT TERM
mkdir -p "$SHOTS"
unset MORVADEL_QUIT_WHEN_IDLE

fail() { echo "FAIL: $*" >&2; [ -f "$WORK/out.txt" ] && cat "$WORK/out.txt" >&2; exit 1; }

fresh() { # FOLDER: the program with its TABLENEW and task table, as installed
  mkdir -p "$1"
  cp "$PROGRAM/morvadel" "$PROGRAM/ULOHY.DBF" "$1/"
  cp -r "$PROGRAM/TABLENEW" "$1/"
}

# Waits up to 15 s for a visible window whose whole name is $1; prints its id.
window() {
  local id
  for _ in $(seq 150); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2> /dev/null | head -1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    kill -0 "$PID" 2> /dev/null || return 1
    sleep 0.1
  done
  return 1
}
gone() { # waits for the window id $1 to disappear
  for _ in $(seq 100); do
    xdotool getwindowname "$1" > /dev/null 2>&1 || return 0
    xdotool search --onlyvisible --name . 2> /dev/null | grep -qx "$1" || return 0
    sleep 0.1
  done
  return 1
}
start() { # FOLDER
  "$1/morvadel" > "$WORK/out.txt" 2>&1 &
  PID=$!
}
ended() { # waits up to 10 s for the program to end; fails unless it ended with 0
  local rc=0
  for _ in $(seq 100); do
    kill -0 "$PID" 2> /dev/null || break
    sleep 0.1
  done
  kill -0 "$PID" 2> /dev/null && fail "$1: the program is still running"
  wait "$PID" || rc=$?
  PID=
  [ "$rc" -eq 0 ] || fail "$1: the program ended with $rc"
}
key() { # WINDOW KEYS...
  local w=$1
  shift
  xdotool windowfocus --sync "$w" 2> /dev/null || true
  xdotool key --clearmodifiers "$@"
}
quit_by_menu() { # MAIN_WINDOW: Úlohy, up to its last bar "Konec programu", Enter
  key "$1" alt+l
  sleep 1
  key "$1" Up Return
}

# 1. First start: the question, Yes, the data set, the main window.
P1="$WORK/prvni/Morvadel"
fresh "$P1"
start "$P1"
ask=$(window "Dotaz") || fail "no question on the first start"
main=$(window "Morvadel") || fail "the main window with its menu is not shown behind the question"
sleep 0.3
import -window root "$SHOTS/question.png"
key "$ask" alt+a
data_caption="Morvadel \(data: $(echo "$P1/DATA/" | tr '[:lower:]' '[:upper:]')\)"
main=$(window "$data_caption") || fail "no main window captioned $data_caption"
sleep 0.3
import -window root "$SHOTS/main.png"
for f in "$P1"/TABLENEW/*; do
  cmp -s "$f" "$P1/DATA/$(basename "$f")" || fail "$(basename "$f") was not copied from TABLENEW"
done
[ "$(ls "$P1/DATA" | wc -l)" -eq "$(ls "$P1/TABLENEW" | wc -l)" ] || fail "the data folder holds other files"
quit_by_menu "$main"
ended "Konec programu"

# 2. Second start: the same folder, no question.
start "$P1"
main=$(window "$data_caption") || fail "the second start did not open the data set"
sleep 0.5
xdotool search --onlyvisible --name "^Dotaz$" > /dev/null 2>&1 && fail "the second start asked a question"
quit_by_menu "$main"
ended "second start"

# 3. Declining both offers: the menu was shown, the program ends by itself.
P2="$WORK/druhy/Morvadel"
fresh "$P2"
start "$P2"
ask=$(window "Dotaz") || fail "no question when declining"
window "Morvadel" > /dev/null || fail "no main window behind the question when declining"
key "$ask" alt+n
gone "$ask" || fail "the question did not close"
ask=$(window "Dotaz") || fail "no offer to choose another folder"
key "$ask" alt+n
ended "declining both offers"
[ -e "$P2/DATA" ] && fail "a data folder was made although both offers were declined"
if [ -f "$P2/MORVADEL.INI" ] && grep -q "DataPath" "$P2/MORVADEL.INI"; then
  fail "the data folder was written to the INI file"
fi
echo "OK: screenshots in $SHOTS"
