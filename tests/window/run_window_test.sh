#!/usr/bin/env bash
# The window host in a real X server (Xvfb): keys sent as real X events arrive as
# the traps, keys and characters they should; the window shows exactly the
# headless picture of the same screen, centred at 1x in a larger window; pauses and
# emulated drawing time keep to real time; the line cursor blinks only in the
# window; the process sleeps while the program waits; and the program ends on
# SDL's quit event and when its X server goes away.
# Usage: run_window_test.sh WINDOW_PROBE CLOSE_WINDOW
set -uo pipefail

probe=$1
close_window=$2
source "$(dirname "$0")/../support/xvfb_session.sh"

fail() {
  echo "FAIL: $*"
  show_probe_output
  exit 1
}

begin_xvfb_test 1024x768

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
# Sets elapsed_ms: from the command's end until the last expected line came.
expect_lines() {
  local command=$1 expected=$2 before got want sent
  before=$(lines)
  want=$before
  [ -n "$expected" ] && want=$((before + $(tr -cd ';' <<<"$expected" | wc -c) + 1))
  xdotool $command </dev/null || fail "xdotool $command"
  sent=$(date +%s%N)
  wait_for_lines "$want"
  elapsed_ms=$((($(date +%s%N) - sent) / 1000000))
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

# Hundredths of a percent as a percentage.
percent() { printf '%d.%02d %%' $(($1 / 100)) $(($1 % 100)); }

# Starts the probe and waits until it has drawn its screen and waits for a key.
start_probe() {
  VEXA_VIDEO=window "$probe" "$work/headless.png" >"$work/out" 2>"$work/err" &
  probe_pid=$!
  pids+=("$probe_pid")
  wait_for_lines 1 || fail "the probe did not start"
  [ "$(head -n 1 "$work/out")" = ready ] || fail "the probe did not get ready"
}

# Waits up to 5 s for the probe to end; sets status to its exit status, or to
# "running".
wait_for_probe_end() {
  status=running
  for _ in $(seq 50); do
    if ! kill -0 "$probe_pid" 2>/dev/null; then
      wait "$probe_pid"
      status=$?
      return
    fi
    sleep 0.1
  done
}

shot() { import -window "$wid" "$work/$1.png" || fail "no screenshot of the window"; }


start_probe
wid=$(timeout 20 xdotool search --sync --name '^window_probe$' | head -n 1)
[ -n "$wid" ] || fail "the window did not appear"
timeout 10 xdotool windowfocus --sync "$wid" || fail "the window took no focus"

# The window at 1x shows the headless picture pixel for pixel. Made larger, it
# keeps the picture at 1x, centred on black; made small again, it is the picture.
expect_picture "$wid" "$work/headless.png" "the window differs from the headless picture"
xdotool windowsize "$wid" 900 500
convert -size 900x500 xc:black "$work/headless.png" -geometry +130+10 -composite \
  "$work/letterboxed.png"
expect_picture "$wid" "$work/letterboxed.png" "the 900 x 500 window does not centre the picture at 1x"
xdotool windowsize "$wid" 640 480
expect_picture "$wid" "$work/headless.png" "back at 640 x 480 the window differs from the headless picture"
echo "window = headless picture, letterboxed when larger"

pause_use=$(cpu_use 5)
echo "processor use while waiting for a key: $(percent "$pause_use") of a core"
[ "$pause_use" -lt 100 ] || fail "the probe used $(percent "$pause_use") of a core while it waited"

# Keys as real X events. The traps take Up, Down and Enter whatever the locks say;
# keypad Enter (extended), keypad 8 and 2 (not extended) and Shift+Enter are not
# theirs. Num Lock is sent explicitly: keypad keys follow it as a PC's do.
while IFS='|' read -r keys expected; do
  expect_lines "key --delay 20 $keys" "$expected"
done <<'EOF'
Up|trap 20
Down|trap 19
Return|trap 21
KP_Enter|key 28 ext
KP_Up|key 72
KP_Down|key 80
shift+Return|key 28 shift
Num_Lock|
KP_Up|key 72 num;char 56
KP_Down|key 80 num;char 50
KP_Enter|key 28 ext num
Up|trap 20
Return|trap 21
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
Down|trap 19
Caps_Lock|
Scroll_Lock|
F5|key 63 scroll
Up|trap 20
Scroll_Lock|
F5|key 63
EOF

# Real time: a pause of 1 s (18 ticks) lasts it, unless a key ends it, and that
# key stays queued; 60 register loads (0.42 s of emulated time) are held back to
# about that, less the one frame the machine may run ahead.
expect_lines "key F3" "key 61;pausing;paused"
((elapsed_ms >= 900 && elapsed_ms <= 1600)) || fail "a pause of 1 s lasted $elapsed_ms ms"
echo "a pause of 1 s: $elapsed_ms ms"
expect_lines "key --delay 100 F3 F5" "key 61;pausing;paused;key 63"
((elapsed_ms <= 600)) || fail "a key ended the pause only after $elapsed_ms ms"
echo "a pause ended by a key: $elapsed_ms ms"
expect_lines "key F4" "key 62;fading;faded"
((elapsed_ms >= 330 && elapsed_ms <= 1200)) || fail "0.42 s of register loads took $elapsed_ms ms"
echo "60 register loads: $elapsed_ms ms"

# Paced drawing is shown as it stands after each pacing sleep: a white beam that a
# busy count holds on the screen is seen in the frames, though it is drawn over
# again straight after (x 100-400 of row 460, at 1x in the window).
expect_lines "key F6" "key 64;beaming"
beam_frames=0
for _ in $(seq 4); do
  shot beaming
  white=$(convert "$work/beaming.png" -crop 301x1+100+460 +repage -fill black +opaque white \
    -format '%[fx:round(mean*w*h)]' info:)
  [ "$white" -gt 0 ] && beam_frames=$((beam_frames + 1))
  sleep 0.1
done
for _ in $(seq 100); do
  [ "$(tail -n 1 "$work/out")" = beamed ] && break
  sleep 0.05
done
[ "$(tail -n 1 "$work/out")" = beamed ] || fail "the beams did not end"
[ $beam_frames -ge 3 ] || fail "the white beam was on only $beam_frames of 4 screenshots"
echo "white beam: on $beam_frames of 4 screenshots"
expect_picture "$wid" "$work/headless.png" "after the beams the window is not the headless picture"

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
echo "processor use while reading a line: $(percent "$reading_use") of a core"
[ "$reading_use" -lt 100 ] || fail "the probe used $(percent "$reading_use") of a core while it read a line"

xdotool type --delay 30 'Abx' </dev/null
expect_lines "key BackSpace" ""
xdotool type --delay 30 '1' </dev/null
expect_lines "key Return" "line Ab1"

# Alt+Enter belongs to the window (it toggles full screen: full_screen_test.sh)
# and is not delivered.
expect_lines "key alt+Return" ""
expect_lines "key Up" "trap 20"
expect_lines "key alt+Return" ""

# Esc ends the program normally.
expect_lines "key Escape" "key 1"
wait_for_probe_end
[ "$status" = 0 ] || fail "after Esc the probe's status is $status, not 0"
echo "all keys arrived as they should"

# Closing the window as a window manager does ends the program as EndProgram does;
# SIGTERM ends it as the signal would (SDL's own handler would make it a quit event).
start_probe
"$close_window" window_probe || fail "the window could not be asked to close"
wait_for_probe_end
[ "$status" = 0 ] || fail "after the window was closed the probe's status is $status, not 0"
start_probe
kill -TERM "$probe_pid"
wait_for_probe_end
[ "$status" = 143 ] || fail "after SIGTERM the probe's status is $status, not 143"
[ ! -s "$work/err" ] || fail "SIGTERM left a message: $(cat "$work/err")"
echo "closing the window ends the program with status 0, SIGTERM with 143"

# When the X server goes away the probe ends with one line of its own.
start_probe
kill "${pids[0]}"
wait_for_probe_end
[ "$status" = 1 ] || fail "without its X server the probe's status is $status, not 1"
grep -qx "window_probe: lost the display: the connection to X server $DISPLAY was broken" \
  "$work/err" && [ "$(wc -l <"$work/err")" = 1 ] ||
  fail "without its X server the probe said: $(cat "$work/err")"
echo "without its X server: $(cat "$work/err")"
