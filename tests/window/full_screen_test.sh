#!/usr/bin/env bash
# Full screen in a real X server (Xvfb), with and without a window manager:
# Alt+Enter and F11 make the window cover the screen with the picture centred at
# the largest whole multiple that fits, and a second press gives back the window
# as it was, showing the headless picture; neither key reaches the program.
# Without a window manager nobody answers the usual request for full screen, so
# the window must do it itself.
# Usage: full_screen_test.sh WINDOW_PROBE
set -uo pipefail

probe=$1
source "$(dirname "$0")/../support/xvfb_session.sh"
fail() {
  echo "FAIL: $*"
  show_probe_output
  exit 1
}

begin_xvfb_test 1024x768


# The whole screen as the picture full screen should give: the headless picture
# at 1x (1024 x 768 holds no 2x) in the middle, black around it.
full_screen_picture() {
  convert -size 1024x768 xc:black "$work/headless.png" -geometry +192+144 -composite \
    "$work/full.png"
}

# Starts the probe, waits for its window, and checks it shows the headless picture.
start_probe() {
  VEXA_VIDEO=window "$probe" "$work/headless.png" >"$work/out" 2>"$work/err" &
  probe_pid=$!
  pids+=("$probe_pid")
  for _ in $(seq 100); do
    [ "$(head -n 1 "$work/out" 2>/dev/null)" = ready ] && break
    sleep 0.05
  done
  [ "$(head -n 1 "$work/out")" = ready ] || fail "the probe did not get ready"
  wid=$(timeout 20 xdotool search --sync --name '^window_probe$' | head -n 1)
  [ -n "$wid" ] || fail "the window did not appear"
  timeout 10 xdotool windowfocus --sync "$wid" || fail "the window took no focus"
  expect_picture "$wid" "$work/headless.png" "$1: the window differs from the headless picture"
}

# Waits until the window is $1 (width x height) on the screen.
expect_geometry() {
  local geometry
  for _ in $(seq 40); do
    geometry=$(xwininfo -id "$wid" | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w "x" h}')
    [ "$geometry" = "$1" ] && return
    sleep 0.1
  done
  fail "$2: the window is $geometry, not $1"
}

# Each full-screen key on and off again, twice: the screen, then the window as it was.
toggle_both_ways() {
  local key round
  for key in alt+Return F11; do
    for round in 1 2; do
      xdotool key "$key" </dev/null
      expect_geometry 1024x768 "$1: $key (round $round)"
      expect_picture root "$work/full.png" "$1: $key (round $round) is not the picture full screen"
      xdotool key "$key" </dev/null
      expect_geometry 640x480 "$1: $key twice (round $round)"
      expect_picture "$wid" "$work/headless.png" \
        "$1: after $key twice (round $round) the window differs from the headless picture"
    done
  done
  # The keys are the window's: none reached the program.
  [ "$(wc -l <"$work/out")" = 1 ] || fail "$1: the program was given $(tail -n +2 "$work/out")"
  echo "$1: Alt+Enter and F11 give the screen and then the window back, twice each"
}

end_probe() {
  xdotool key Escape </dev/null
  for _ in $(seq 50); do
    kill -0 "$probe_pid" 2>/dev/null || break
    sleep 0.1
  done
  wait "$probe_pid"
  [ $? = 0 ] || fail "$1: the probe did not end on Esc"
}

start_probe "without a window manager"
full_screen_picture
toggle_both_ways "without a window manager"
end_probe "without a window manager"

if ! command -v openbox >/dev/null; then
  echo "openbox is not installed: the window-manager half is skipped"
  exit 0
fi
HOME=$work openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=("$!")
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id' || fail "openbox did not start"
start_probe "with a window manager"
toggle_both_ways "with a window manager"
end_probe "with a window manager"
