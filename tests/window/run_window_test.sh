#!/usr/bin/env bash
# The window host in a real X server (Xvfb): keys sent as real X events arrive as
# the traps, keys and characters they should; the window shows exactly the
# headless picture of the same screen; the line cursor blinks only in the window;
# and the process sleeps while the program waits.
# Usage: run_window_test.sh WINDOW_PROBE
set -uo pipefail

probe=$1
if ! command -v Xvfb >/dev/null; then
  echo "Xvfb is not installed: skipped"
  exit 77
fi

work=$(mktemp -d)
pids=()
# Stops what this script started, the probe before the X server it needs.
cleanup() {
  local i pid
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    pid=${pids[i]}
    kill "$pid" 2>/dev/null || continue
    for _ in $(seq 50); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  if [ -f "$work/out" ]; then
    echo "--- probe output"; cat "$work/out"
    echo "--- probe errors"; cat "$work/err"
  fi
  exit 1
}

# Xvfb picks a free display number itself and writes it to descriptor 3.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" \
  2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(head -n 1 "$work/display")"

# X's own libraries leak a little, which LeakSanitizer would turn into a failure.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
unset SDL_VIDEODRIVER VEXA_SPEED VEXA_KEYS VEXA_SNAPSHOTS
VEXA_VIDEO=window "$probe" "$work/headless.png" >"$work/out" 2>"$work/err" &
probe_pid=$!
pids+=("$probe_pid")

wid=$(timeout 20 xdotool search --sync --name '^window_probe$' | head -n 1)
[ -n "$wid" ] || fail "the window did not appear"
timeout 10 xdotool windowfocus --sync "$wid" || fail "the window took no focus"

lines() { wc -l <"$work/out"; }

# Waits until the probe's output has at least $1 lines.
wait_for_lines() {
  for _ in $(seq 200); do
    [ "$(lines)" -ge "$1" ] && return 0
    sleep 0.05
  done
  return 1
}

# Runs one xdotool command and checks the lines it adds to the probe's output:
# exactly the expected ones (separated by ";"; empty for none), nothing more.
expect_lines() {
  local command=$1 expected=$2 before got want
  before=$(lines)
  want=$before
  [ -n "$expected" ] && want=$((before + $(tr -cd ';' <<<"$expected" | wc -c) + 1))
  xdotool $command </dev/null || fail "xdotool $command"
  wait_for_lines "$want"
  sleep 0.15  # room for a line too many
  got=$(tail -n +"$((before + 1))" "$work/out" | paste -sd ';')
  [ "$got" = "$expected" ] || fail "xdotool $command: expected '$expected', got '$got'"
}

# The processor time the probe used over $1 seconds, in hundredths of a percent
# of one core.
cpu_use() {
  local hz start end
  hz=$(getconf CLK_TCK)
  start=$(awk '{print $14 + $15}' "/proc/$probe_pid/stat")
  sleep "$1"
  end=$(awk '{print $14 + $15}' "/proc/$probe_pid/stat")
  echo $(((end - start) * 10000 / (hz * $1)))
}

# Pixels that differ between two pictures of the same size ("error" otherwise).
differing_pixels() {
  local count
  count=$(compare -metric AE "$1" "$2" null: 2>&1) && { echo "$count"; return; }
  [[ "$count" =~ ^[0-9]+$ ]] && echo "$count" || echo "error"
}

shot() { import -window "$wid" "$work/$1.png" || fail "no screenshot of the window"; }

wait_for_lines 1 || fail "the probe did not start"
[ "$(head -n 1 "$work/out")" = ready ] || fail "the probe did not get ready"

# The window at 1x shows the headless picture pixel for pixel, once the first
# frame of the wait is up.
matched=no
for attempt in $(seq 20); do
  shot window
  differing=$(differing_pixels "$work/window.png" "$work/headless.png")
  [ "$differing" = 0 ] && matched=yes && break
  sleep 0.1
done
[ $matched = yes ] || fail "the window differs from the headless picture: $differing pixels"
echo "window = headless picture after $attempt screenshot(s)"

pause_use=$(cpu_use 5)
echo "processor use while waiting for a key: $((pause_use / 100)).$(printf %02d $((pause_use % 100))) % of a core"
[ "$pause_use" -lt 100 ] || fail "the probe used $pause_use/100 % of a core while it waited"

# Keys as real X events. The traps take Up, Down and Enter whatever the locks say;
# keypad Enter (extended), keypad 8 and 2 (not extended) and Shift+Enter are not
# theirs. Num Lock is sent explicitly: keypad keys follow it as a PC's do.
while IFS='|' read -r keys expected; do
  expect_lines "key --delay 20 $keys" "$expected"
done <<'EOF'
Up|trap 20
Down|trap 21
Return|trap 19
KP_Enter|key 28 ext
KP_Up|key 72
KP_Down|key 80
shift+Return|key 28 shift
Num_Lock|
KP_Up|key 72 num;char 56
KP_Down|key 80 num;char 50
KP_Enter|key 28 ext num
Up|trap 20
Return|trap 19
Num_Lock|
KP_Up|key 72
KP_Home|key 71
KP_Delete|key 83
KP_Divide|key 53 ext;char 47
KP_Multiply|key 55;char 42
KP_Subtract|key 74;char 45
Home|key 71 ext
Delete|key 83 ext
ctrl+Up|key 72 ext ctrl
alt+Down|key 80 ext alt
Tab BackSpace|key 15;key 14
F1|key 59
F12|key 88
a|key 30;char 97
shift+a|key 30 shift;char 65
minus|key 12;char 45
Caps_Lock|
a|key 30 caps;char 65
Down|trap 21
Caps_Lock|
Scroll_Lock|
F5|key 63 scroll
Up|trap 20
Scroll_Lock|
F5|key 63
EOF

# A line read: the cursor blinks in the window (an underline in the text colour at
# row 28, column 10) and never in the machine, so the window alternates between
# the headless picture and that picture plus the 8 x 2 underline.
expect_lines "key F2" "key 60;reading"
with_cursor=0
without_cursor=0
for _ in $(seq 15); do
  shot reading
  differing=$(differing_pixels "$work/reading.png" "$work/headless.png")
  case $differing in
    0) without_cursor=$((without_cursor + 1)) ;;
    16)
      with_cursor=$((with_cursor + 1))
      underline=$(convert "$work/reading.png" -crop 8x2+72+446 +repage \
        -format '%k %[pixel:p{0,0}]' info:)
      [ "$underline" = "1 srgb(255,255,85)" ] || fail "the underline is not yellow at row 28, column 10: $underline"
      ;;
    *) fail "while a line is read the window differs from the headless picture by $differing pixels" ;;
  esac
  sleep 0.1
done
[ $with_cursor -gt 0 ] && [ $without_cursor -gt 0 ] ||
  fail "the cursor did not blink: $with_cursor frames with it, $without_cursor without"
echo "line cursor: $with_cursor screenshots with it, $without_cursor without"

reading_use=$(cpu_use 5)
echo "processor use while reading a line: $((reading_use / 100)).$(printf %02d $((reading_use % 100))) % of a core"
[ "$reading_use" -lt 100 ] || fail "the probe used $reading_use/100 % of a core while it read a line"

xdotool type --delay 30 'Abx' </dev/null
expect_lines "key BackSpace" ""
xdotool type --delay 30 '1' </dev/null
expect_lines "key Return" "line Ab1"

# Esc ends the program normally.
expect_lines "key Escape" "key 1"
for _ in $(seq 100); do
  kill -0 "$probe_pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$probe_pid" 2>/dev/null && fail "the probe did not end after Esc"
wait "$probe_pid"
status=$?
[ "$status" -eq 0 ] || fail "the probe ended with status $status"
echo "all keys arrived as they should"
