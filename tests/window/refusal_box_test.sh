#!/usr/bin/env bash
# A refusal in the window backend is also shown in a message box when standard
# error is not a terminal (a program started from a desktop launcher), and the
# program ends once the box is dismissed; with standard error on a terminal there
# is no box.
# Usage: refusal_box_test.sh VEXWIN
set -uo pipefail

vexwin=$1
if ! command -v Xvfb >/dev/null || ! command -v script >/dev/null; then
  echo "Xvfb or script is not installed: skipped"
  exit 77
fi
source "$(dirname "$0")/../support/xvfb_session.sh"
fail() {
  echo "FAIL: $*"
  [ -f "$work/err" ] && { echo "--- standard error"; cat "$work/err"; }
  exit 1
}

start_xvfb 1024x768 || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
clean_test_environment
export VEXA_VIDEO=window VEXA_SPEED=max VEXA_PRINTER="$work/printed"

# In a folder without lum.dat the first search is refused.
mkdir "$work/empty"
(cd "$work/empty" && exec "$vexwin" /NOINTRO) >"$work/out" 2>"$work/err" </dev/null &
pid=$!
pids+=("$pid")
main=$(timeout 20 xdotool search --sync --name '^vexwin$' | head -n 1)
[ -n "$main" ] || fail "the window did not appear"
timeout 10 xdotool windowfocus --sync "$main" || fail "the window took no focus"
sleep 3 # the loading pause
xdotool type --delay 30 BOSTON
xdotool key Return

box=""
for _ in $(seq 100); do
  # xdotool's search does not see the box: xwininfo lists it, named as the
  # program's window was, and not of its size (it may even get its id).
  box=$(xwininfo -root -children 2>/dev/null |
    awk '$2 == "\"vexwin\":" && $4 !~ /^640x480/ {print $1}' | head -n 1)
  [ -n "$box" ] && break
  sleep 0.1
done
[ -n "$box" ] || fail "no message box appeared"
import -window "$box" "$work/box.png" 2>/dev/null && echo "message box: $(identify -format '%wx%h' "$work/box.png")"
sleep 0.5
kill -0 "$pid" 2>/dev/null || fail "the program ended before the box was dismissed"
grep -qxF "vexwin: cannot open lum.dat: No such file or directory in $work/empty (start the program in the folder that holds lum.dat)" "$work/err" ||
  fail "standard error does not say why"
timeout 10 xdotool windowfocus --sync "$box" || fail "the box took no focus"
xdotool key --window "$box" Return
for _ in $(seq 50); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "the program did not end when the box was dismissed"
wait "$pid"
status=$?
[ "$status" = 1 ] || fail "exit status $status, not 1"
echo "box shown, dismissed, exit status 1"

# Standard error on a terminal: the refusal is only written there.
start=$(date +%s)
VEXA_SPEED=fast timeout 20 script -qec "$vexwin" /dev/null >"$work/tty" </dev/null
status=$?
[ "$status" = 1 ] || fail "on a terminal: exit status $status, not 1 ($(cat "$work/tty"))"
grep -q 'VEXA_SPEED must be' "$work/tty" || fail "on a terminal the refusal was not written"
echo "on a terminal: no box, $(tr -d '\r' <"$work/tty")"
