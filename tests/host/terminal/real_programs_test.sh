#!/usr/bin/env bash
# The programs themselves in the terminal host, in real terminal emulators under
# Xvfb: xterm -ti vt340 (sixel) and kitty (its graphics protocol), each started
# with no display in its environment, so that the terminal is the host by
# default. The finder goes through a search with keys typed by xdotool into the
# terminal's window (the query with a Backspace, Enter, the toolbox's Down and
# Up, keypad Enter, which the toolbox does not take, Down and Enter on Q-Quit),
# the demo to three of its pauses and Ctrl+C. At every wait of a graphics screen
# the screenshot holds the headless picture of the same wait (kitty pixel for
# pixel, sixel within one level of each colour), the run's snapshots are the
# headless run's of the same keys, and the exit status is the run's (0, and 130
# for Ctrl+C).
# Usage: real_programs_test.sh PICTURE_MATCH VEXWIN VEXDEMO DATA_DIR
set -uo pipefail

picture_match=$1
vexwin=$2
vexdemo=$3
data=$4
source "$(dirname "$0")/../../support/xvfb_session.sh"
skip_without Xvfb xdotool xterm kitty import

fail() {
  echo "FAIL: $*"
  exit 1
}

begin_xvfb_test 1024x768
unset VEXA_TERMINAL

finder_keys='{wait}{wait}BOSTNO{Backspace}{Backspace}ON{Enter}{wait}{wait}{Down}{wait}{Up}{wait}{KpEnter}{Down}{wait}{Enter}'
mkdir -p "$work/headless-finder" "$work/headless-demo"
(cd "$data" && VEXA_VIDEO=headless VEXA_SPEED=max VEXA_SNAPSHOTS="$work/headless-finder" \
  VEXA_PRINTER=/dev/null VEXA_KEYS="$finder_keys" "$vexwin" /NOINTRO >/dev/null 2>&1)
VEXA_VIDEO=headless VEXA_SPEED=max VEXA_SNAPSHOTS="$work/headless-demo" "$vexdemo" >/dev/null 2>&1
[ -f "$work/headless-finder/0008.json" ] && [ -f "$work/headless-demo/0021.json" ] ||
  fail "no headless snapshots"

# Waits until the file $1 is there.
wait_for_file() {
  for _ in $(seq 400); do
    [ -e "$1" ] && return 0
    sleep 0.05
  done
  return 1
}

# Whether the snapshot $1 (a .json) shows the graphics screen.
graphics() { grep -q '"mode": "graphics"' "$1"; }

# The screenshot of the wait $2 of the run in $1 against the headless picture of
# the same wait in $3, within $4. It is taken again for a while until it matches:
# a wait where a line is read shows the cursor, which blinks, and a loaded machine
# (a sanitizer build) may paint the frame later than the wait's snapshot is written.
expect_wait() {
  local run=$1 number=$2 headless=$3 tolerance=$4 stem result
  stem=$(printf '%04d' "$number")
  wait_for_file "$run/$stem.json" || fail "$name: no wait $number"
  graphics "$headless/$stem.json" || return 0
  for _ in $(seq 8); do
    sleep 0.2  # the frame goes out as the wait begins; let the terminal paint it
    import -window root "$work/$name-shot.png" || fail "$name: no screenshot"
    result=$("$picture_match" "$work/$name-shot.png" "$headless/$stem.png" "$tolerance")
    [[ "$result" == *" differing 0" ]] && break
  done
  echo "$name: $(basename "$run")/$stem: $result"
  [[ "$result" == *" differing 0" ]] || fail "$name: wait $number differs: $result"
}

# The snapshots of the run in $1 are those of the headless run in $2.
expect_snapshots() {
  local png
  for png in "$2"/*.png; do
    cmp -s "$png" "$1/$(basename "$png")" || fail "$name: $(basename "$png") is not the headless one"
  done
  [ "$(ls "$1"/*.json | wc -l)" = "$(ls "$2"/*.json | wc -l)" ] ||
    fail "$name: $(ls "$1"/*.json | wc -l) snapshots, not $(ls "$2"/*.json | wc -l)"
}

# Starts $2... in the terminal named $1 (its command line then the program's):
# the program runs in the data folder without a display, its exit status in
# $work/$1.status. Sets wid to the terminal's window.
start_in() {
  local class=$1
  shift
  rm -f "$work/$name.status"
  "${terminal[@]}" sh -c 'cd "$0" && env -u DISPLAY "$@"; echo $? >"$STATUS_FILE"' \
    "$data" "$@" >"$work/$name.out" 2>&1 &
  pids+=($!)
  wid=$(timeout 20 xdotool search --sync --onlyvisible --class "$class" | tail -n 1)
  [ -n "$wid" ] || fail "$name: no window"
  # Without a window manager the focus is given by hand, once the window can take it
  # (kitty, on software rendering and a loaded machine, may take seconds to). The
  # window is looked for again each time: the one found first may be the last
  # run's terminal, still going away.
  for _ in $(seq 300); do
    xdotool windowfocus --sync "$wid" 2>/dev/null
    [ "$(xdotool getwindowfocus 2>/dev/null)" = "$wid" ] && return 0
    sleep 0.1
    wid=$(xdotool search --onlyvisible --class "$class" 2>/dev/null | tail -n 1)
  done
  fail "$name: the window takes no focus"
}

# Waits for the exit status of the run and checks it is $1.
expect_status() {
  wait_for_file "$work/$name.status" || fail "$name: the program did not end"
  [ "$(cat "$work/$name.status")" = "$1" ] || fail "$name: exit status $(cat "$work/$name.status"), not $1"
  # The terminal closes with its program; the next run's window is not started
  # until it has.
  for _ in $(seq 400); do
    xdotool search --class "$class" >/dev/null 2>&1 || return 0
    sleep 0.05
  done
}

run_in() {
  name=$1 tolerance=$2 class=$3
  shift 3
  terminal=("$@")
  local finder=$work/$name-finder demo=$work/$name-demo
  mkdir -p "$finder" "$demo"

  export STATUS_FILE=$work/$name.status
  start_in "$class" VEXA_SNAPSHOTS="$finder" VEXA_PRINTER=/dev/null "$vexwin" /NOINTRO
  expect_wait "$finder" 1 "$work/headless-finder" "$tolerance"
  expect_wait "$finder" 2 "$work/headless-finder" "$tolerance"
  xdotool type --delay 30 BOSTNO
  xdotool key --delay 30 BackSpace BackSpace
  xdotool type --delay 30 ON
  xdotool key Return
  expect_wait "$finder" 3 "$work/headless-finder" "$tolerance"
  expect_wait "$finder" 4 "$work/headless-finder" "$tolerance"
  xdotool key Down
  expect_wait "$finder" 5 "$work/headless-finder" "$tolerance"
  xdotool key Up
  expect_wait "$finder" 6 "$work/headless-finder" "$tolerance"
  xdotool key --delay 200 KP_Enter Down
  expect_wait "$finder" 7 "$work/headless-finder" "$tolerance"
  # The keys that end a run go to the focused window by XTEST alone and are let go
  # of at once: once the window is gone, xdotool could not, and they would repeat.
  xdotool key Return
  xdotool keyup Return 2>/dev/null
  expect_status 0
  expect_snapshots "$finder" "$work/headless-finder"

  start_in "$class" VEXA_SNAPSHOTS="$demo" VEXA_SPEED=max "$vexdemo"
  for pause in 2 6 11; do expect_wait "$demo" "$pause" "$work/headless-demo" "$tolerance"; done
  xdotool key ctrl+c
  xdotool keyup ctrl c 2>/dev/null
  expect_status 130
  for pause in 2 6 11; do
    stem=$(printf '%04d' "$pause")
    cmp -s "$demo/$stem.png" "$work/headless-demo/$stem.png" || fail "$name: demo pause $pause"
  done
}

run_in xterm 1 xterm xterm -ti vt340 -geometry 107x38+0+0 -e
run_in kitty 0 kitty kitty --config NONE -o initial_window_width=720 -o initial_window_height=540

echo "the finder and the demo show the headless screens in xterm and kitty"
