#!/usr/bin/env bash
# The copy key in a real window (Xvfb): Ctrl+Shift+C puts what the screen says on
# the desktop's clipboard, read back as any program pastes it (xclip), one line
# per row of letters, the text screen as its 25 rows; it is announced in the title
# and on standard error as a screenshot is, and never reaches the program, while
# Ctrl+C still does. The finder's listing copies as the snapshot of the same
# screen says it.
# Usage: copy_test.sh WINDOW_PROBE VEXWIN DATA_FILE
set -uo pipefail

probe=$1
vexwin=$2
data=$3
source "$(dirname "$0")/../support/xvfb_session.sh"
skip_without Xvfb xclip
fail() {
  echo "FAIL: $*"
  show_probe_output
  exit 1
}

begin_xvfb_test 1024x768

wait_for() {
  for _ in $(seq 400); do
    eval "$1" && return 0
    sleep 0.05
  done
  return 1
}
# Ctrl+Shift+C, then what the clipboard holds, into $work/clipboard.
copy() {
  local before
  before=$(grep -c ": copied " "$work/err")
  xdotool key ctrl+shift+c
  wait_for '[ "$(grep -c ": copied " "$work/err")" -gt "$before" ]' ||
    fail "no copy was announced on standard error"
  timeout 10 xclip -o -selection clipboard >"$work/clipboard" || fail "xclip read no clipboard"
}
window_of() {
  local wid
  wid=$(timeout 20 xdotool search --sync --name "^$1\$" | head -n 1)
  [ -n "$wid" ] || fail "the window did not appear"
  timeout 10 xdotool windowfocus --sync "$wid" || fail "the window took no focus"
  echo "$wid"
}

# The probe's graphics screen: two rows of text at the cursor, one of them in
# code page 437's line drawing.
VEXA_VIDEO=window "$probe" "$work/headless.png" >"$work/out" 2>"$work/err" &
probe_pid=$!
pids+=("$probe_pid")
wait_for 'grep -qx ready "$work/out"' || fail "the probe did not get ready"
wid=$(window_of window_probe)
copy
printf 'Window probe: \u2502\u2500\u2588\u2514\u2518 0123456789\nABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz\n' \
  >"$work/expected"
cmp -s "$work/clipboard" "$work/expected" ||
  fail "the clipboard holds '$(cat "$work/clipboard")'"
grep -qx "window_probe: copied 2 lines of text" "$work/err" || fail "standard error says '$(cat "$work/err")'"
title=$(xdotool getwindowname "$wid")
[ "$title" = "window_probe - copied 2 lines of text" ] || fail "the title says '$title'"
echo "Ctrl+Shift+C on the graphics screen: its two rows of text, announced"

# The text screen: all 25 rows, the blank ones too.
xdotool key F7
wait_for 'grep -qx text "$work/out"' || fail "the text screen did not come"
copy
[ "$(wc -l <"$work/clipboard")" = 25 ] || fail "the text screen copied as $(wc -l <"$work/clipboard") lines"
for row in 1 13 25; do
  line=$(sed -n "${row}p" "$work/clipboard")
  [ "$line" = "$(printf '\u250c\u2500\u2500\u2510 Text row %d \u2502\u2588\u2591 ABC xyz 0123' "$row")" ] ||
    fail "row $row copied as '$line'"
done
echo "Ctrl+Shift+C on the text screen: its 25 rows"

# The program never saw the copy key; Ctrl+C is still its own.
grep -q '^key 46' "$work/out" && fail "Ctrl+Shift+C reached the program"
xdotool key ctrl+c
wait_for 'grep -qx "key 46 ctrl.*" "$work/out"' || fail "Ctrl+C did not reach the program"
xdotool key Escape
wait "$probe_pid"
echo "the copy key stays the window's; Ctrl+C reaches the program"

# The finder's listing of BOSTON, at the command loop: as its snapshot says it.
mkdir -p "$work/run"
cp "$data" "$work/run/lum.dat"
(cd "$work/run" &&
  exec env VEXA_VIDEO=window VEXA_SPEED=max VEXA_SNAPSHOTS="$work/shots" \
    VEXA_KEYS='{wait}{wait}BOSTON{Enter}{wait}{wait}' "$vexwin" /NOINTRO) \
  >"$work/out" 2>"$work/err" &
vexwin_pid=$!
pids+=("$vexwin_pid")
wait_for '[ -f "$work/shots/0004.json" ]' || fail "the finder did not reach its command loop"
wid=$(window_of vexwin)
copy
sed -n '/"lines": \[/,$ s/^  {"x": [0-9]*, "y": [0-9]*, "text": "\(.*\)"}[]}]*,*$/\1/p' \
  "$work/shots/0004.json" >"$work/expected"
[ "$(wc -l <"$work/expected")" -gt 40 ] || fail "the snapshot holds $(wc -l <"$work/expected") lines"
cmp -s "$work/clipboard" "$work/expected" || fail "the listing copied differs: $(diff "$work/clipboard" "$work/expected")"
grep -qx "BSTNMA02ED0  617-292  BOSTON, MA" "$work/clipboard" || fail "a listed line is missing"
echo "Ctrl+Shift+C on the finder's listing: $(wc -l <"$work/clipboard") lines, as its snapshot says"
