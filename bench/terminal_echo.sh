#!/usr/bin/env bash
# The time from a key to its echo in xterm -ti vt340 (sixel), the finder's prompt
# in the terminal host, under Xvfb; and the same keys typed into the window host
# beside it, as its peer. Prints terminal_echo's figures for each.
# Usage: bash bench/terminal_echo.sh [BUILD_DIR]   (default build/release)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:-$here/../build/release}")
data=$here/../data
source "$here/../tests/support/xvfb_session.sh"
start_xvfb 1024x768 || { echo "Xvfb did not start"; exit 1; }
clean_test_environment

# Waits for the prompt's snapshot in $1; prints the cursor's row and column.
prompt_cursor() {
  for _ in $(seq 200); do
    [ -s "$1/0002.json" ] && break
    sleep 0.05
  done
  sleep 0.5
  python3 -c 'import json, sys; c = json.load(open(sys.argv[1]))["cursor"]; print(c[0], c[1])' \
    "$1/0002.json"
}

# Focuses the window $1.
focus() {
  local wid=$1
  for _ in $(seq 100); do
    xdotool windowfocus --sync "$wid" 2>/dev/null
    [ "$(xdotool getwindowfocus 2>/dev/null)" = "$wid" ] && return 0
    sleep 0.1
  done
}

mkdir -p "$work/terminal" "$work/window"
(cd "$data" && exec xterm -ti vt340 -geometry 107x38+0+0 -e env -u DISPLAY \
  VEXA_SNAPSHOTS="$work/terminal" "$build/finder/vexwin" /NOINTRO) &
pids+=($!)
read -r row column < <(prompt_cursor "$work/terminal")
focus "$(timeout 20 xdotool search --sync --class xterm | head -n 1)"
echo "xterm -ti vt340, the terminal host:"
# The picture lies at +3+3 in the window (its border).
"$build/bench/terminal_echo" $((3 + (column - 1) * 8)) $((3 + (row - 1) * 16)) 10
kill "${pids[-1]}"

(cd "$data" && exec env VEXA_VIDEO=window VEXA_SNAPSHOTS="$work/window" "$build/finder/vexwin" \
  /NOINTRO) &
pids+=($!)
read -r row column < <(prompt_cursor "$work/window")
wid=$(timeout 20 xdotool search --sync --name '^vexwin$' | head -n 1)
xdotool windowmove --sync "$wid" 0 0
focus "$wid"
eval "$(xdotool getwindowgeometry --shell "$wid")"
echo "the window host, its peer:"
"$build/bench/terminal_echo" $((X + (column - 1) * 8)) $((Y + (row - 1) * 16)) 10
