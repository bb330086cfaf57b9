#!/usr/bin/env bash
# The terminal host's encoders in real terminal emulators under Xvfb: headless
# snapshots of a search and of the demo shown by terminal_show in xterm -ti vt340
# (sixel) and in kitty (its graphics protocol), each screen's screenshot compared
# with the headless picture (kitty pixel for pixel; sixel within one level of each
# colour, as it gives colours in percent); keys typed with xdotool arrive as the
# PC keys they are in each terminal's keyboard mode. Prints the bytes each frame
# took.
# Usage: real_terminals_test.sh TERMINAL_SHOW PICTURE_MATCH VEXWIN VEXDEMO DATA_DIR
set -uo pipefail

show=$1
picture_match=$2
vexwin=$3
vexdemo=$4
data=$5
source "$(dirname "$0")/../../support/xvfb_session.sh"
skip_without Xvfb xdotool xterm kitty import sixel2png

fail() {
  echo "FAIL: $*"
  for log in "$work"/log.*; do
    [ -f "$log" ] && { echo "--- $log"; cat "$log"; }
  done
  exit 1
}

begin_xvfb_test 1024x768
unset VEXA_TERMINAL

# Headless snapshots: the finder's search for BOSTON (the loading screen, the
# prompt, the search-complete notice, the listing in the toolbox) and the demo's
# pauses.
mkdir -p "$work/finder" "$work/demo"
(cd "$data" && VEXA_VIDEO=headless VEXA_SPEED=max VEXA_SNAPSHOTS="$work/finder" \
  VEXA_PRINTER=/dev/null VEXA_KEYS='{wait}{wait}BOSTON{Enter}{wait}{wait}{Down}{wait}' \
  "$vexwin" /NOINTRO >/dev/null 2>&1)
VEXA_VIDEO=headless VEXA_SPEED=max VEXA_SNAPSHOTS="$work/demo" "$vexdemo" >/dev/null 2>&1
[ -f "$work/finder/0005.json" ] && [ -f "$work/demo/0021.json" ] || fail "no headless snapshots"

# The graphics screens compared (a line being read shows a cursor the headless
# picture has not, so the prompt is only looked at), then the finder's prompt for
# the keys, then the loading screen as text.
compared=("$work/finder/0003" "$work/finder/0004" "$work/finder/0005" "$work/demo/0002"
          "$work/demo/0006" "$work/demo/0011" "$work/demo/0017")
snapshots=()
for stem in "${compared[@]}" "$work/finder/0002" "$work/finder/0001"; do
  snapshots+=("$stem.json")
done

# Waits until the log $1 has a line starting with $2.
wait_for_log() {
  for _ in $(seq 300); do
    grep -q "^$2" "$1" 2>/dev/null && return 0
    sleep 0.05
  done
  return 1
}

# Runs terminal_show in one terminal: $1 its name, $2 the tolerance, $3 the
# window class, then the command that starts the terminal around the program.
run_in() {
  local name=$1 tolerance=$2 class=$3 log="$work/log.$1" n=0 result wid show_pid
  shift 3
  "$@" "$show" --log "$log" "${snapshots[@]}" >"$work/$name.out" 2>&1 &
  local terminal_pid=$!
  pids+=("$terminal_pid")
  wait_for_log "$log" "shown 1 " || fail "$name: the first screen was not shown"
  show_pid=$(sed -n 's/^pid //p' "$log")
  echo "$name: $(sed -n 2p "$log")"
  for stem in "${compared[@]}"; do
    n=$((n + 1))
    wait_for_log "$log" "shown $n " || fail "$name: screen $n was not shown"
    # The terminal has answered; it paints after that, later on a loaded machine,
    # so the screenshot is taken again for a while until it matches.
    for _ in $(seq 10); do
      sleep 0.2
      import -window root "$work/$name-$n.png" || fail "$name: no screenshot"
      result=$("$picture_match" "$work/$name-$n.png" "$stem.png" "$tolerance")
      [[ "$result" == *" differing 0" ]] && break
    done
    echo "$name: $(basename "$(dirname "$stem")")/$(basename "$stem"): $result," \
      "$(grep "^shown $n " "$log" | sed 's/.*bytes //') bytes"
    [[ "$result" == *" differing 0" ]] || fail "$name: screen $n differs: $result"
    kill -USR1 "$show_pid"
  done

  # The prompt: keys typed into the terminal's window.
  n=$((n + 1))
  wait_for_log "$log" "shown $n " || fail "$name: the prompt was not shown"
  wid=$(timeout 10 xdotool search --sync --onlyvisible --class "$class" | head -n 1)
  [ -n "$wid" ] || fail "$name: no window"
  # Without a window manager the focus is given by hand, until the window takes it.
  local focused=
  for _ in $(seq 100); do
    xdotool windowfocus --sync "$wid" 2>/dev/null
    [ "$(xdotool getwindowfocus 2>/dev/null)" = "$wid" ] && focused=yes && break
    sleep 0.1
  done
  [ -n "$focused" ] || fail "$name: the window takes no focus"
  local before
  before=$(wc -l <"$log")
  xdotool key --window "$wid" --delay 50 q shift+b BackSpace Return Up Down KP_Enter KP_Up
  for _ in $(seq 100); do
    [ "$(($(wc -l <"$log") - before))" -ge 9 ] && break
    sleep 0.05
  done
  local keys
  keys=$(tail -n +"$((before + 1))" "$log" | paste -sd ';')
  echo "$name: keys: $keys"
  [ "$keys" = "$expected_keys" ] || fail "$name: keys '$keys', not '$expected_keys'"

  kill -USR1 "$show_pid"
  n=$((n + 1))
  wait_for_log "$log" "shown $n " || fail "$name: the text screen was not shown"
  sleep 0.2
  import -window root "$work/$name-text.png"
  kill -USR1 "$show_pid"
  for _ in $(seq 100); do
    kill -0 "$terminal_pid" 2>/dev/null || break
    sleep 0.05
  done
  kill -0 "$show_pid" 2>/dev/null && fail "$name: terminal_show still running after its last screen"
  wait "$terminal_pid" 2>/dev/null
}

# xterm in application keypad mode: keypad Enter is ESC O M; its keypad Up is the
# cursor block's.
expected_keys="key 16;char 113;key 48 shift;char 66;key 14;key 28;key 72 ext;key 80 ext;key 28 ext;key 72 ext"
run_in xterm 1 xterm xterm -ti vt340 -geometry 107x38+0+0 -e

# kitty's keyboard protocol tells the keypad's Up apart.
expected_keys="key 16;char 113;key 48 shift;char 66;key 14;key 28;key 72 ext;key 80 ext;key 28 ext;key 72"
run_in kitty 0 kitty kitty --config NONE -o initial_window_width=720 -o initial_window_height=540

echo "xterm and kitty show the headless screens"
