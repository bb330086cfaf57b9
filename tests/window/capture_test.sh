#!/usr/bin/env bash
# Screenshots, recordings and scaling in a real window (Xvfb): Ctrl+F5 saves the
# screen at its own size, equal to the headless picture; Ctrl+Shift+F5 (or
# Ctrl+Alt+F5) records a GIF whose frames are the screens shown; neither key, nor
# F11, reaches the program; captures are announced in the title and on standard
# error; at 2x the graphics screen shows only its own colours and the text screen
# is sharp; VEXA_RECORD records the whole run. A key recording that cannot be
# written leaves no file, and the key starts the next one.
# Usage: capture_test.sh WINDOW_PROBE GIF_FRAMES
set -uo pipefail

probe=$1
gif_frames=$2
source "$(dirname "$0")/../support/xvfb_session.sh"
fail() {
  echo "FAIL: $*"
  show_probe_output
  exit 1
}

begin_xvfb_test 1600x1200

lines() { wc -l <"$work/out"; }
wait_for_line() {
  for _ in $(seq 200); do
    grep -qx "$1" "$work/out" && return 0
    sleep 0.05
  done
  return 1
}
# The file of a capture announced on standard error as "window_probe: WORD FILE".
announced() { sed -n "s/^window_probe: $1 \\([^ ]*\\).*/\\1/p" "$work/err" | tail -n 1; }
wait_for_announcement() {
  for _ in $(seq 100); do
    [ -n "$(announced "$1")" ] && return 0
    sleep 0.05
  done
  fail "no \"$1\" on standard error"
}
colours() { convert "$1" -format %c histogram:info:- | sed -n 's/.*\(#[0-9A-F]\{6\}\).*/\1/p' | sort -u; }

mkdir -p "$work/capture"
touch "$work/capture/window_probe-0007.gif"  # numbering goes on from the highest
VEXA_VIDEO=window VEXA_CAPTURE="$work/capture" VEXA_RECORD="$work/run.gif" \
  "$probe" "$work/headless.png" >"$work/out" 2>"$work/err" &
probe_pid=$!
pids+=("$probe_pid")
wait_for_line ready || fail "the probe did not get ready"
wid=$(timeout 20 xdotool search --sync --name '^window_probe$' | head -n 1)
[ -n "$wid" ] || fail "the window did not appear"
timeout 10 xdotool windowfocus --sync "$wid" || fail "the window took no focus"
# The screen is large enough for 2x, which the window starts at: 1x first.
xdotool windowsize "$wid" 640 480
expect_picture "$wid" "$work/headless.png" "the window differs from the headless picture"

# Ctrl+F5: the screen at its own size, as the headless picture has it.
xdotool key ctrl+F5
wait_for_announcement saved
shot=$(announced saved)
[ "$shot" = "$work/capture/window_probe-0008.png" ] || fail "the screenshot is $shot"
[ "$(differing_pixels "$shot" "$work/headless.png")" = 0 ] || fail "the screenshot is not the headless picture"
title=$(xdotool getwindowname "$wid")
[ "$title" = "window_probe - saved $shot" ] || fail "the title says '$title'"
sleep 2.5
title=$(xdotool getwindowname "$wid")
[ "$title" = window_probe ] || fail "after two seconds the title says '$title'"
echo "Ctrl+F5: $shot equals the headless picture; announced for two seconds"

# Ctrl+Shift+F5 around a fade: the frames go from the screen through the fade
# back. The message names the key that stops it. Ctrl+Alt+F5 stops it (sent to
# the window itself: the X server takes Ctrl+Alt+F5 typed on its keyboard as a
# switch to console 5; Ctrl+Shift+F5 again where even that does not arrive).
xdotool key ctrl+shift+F5
wait_for_announcement recording
grep -qx "window_probe: recording $(announced recording) (Ctrl+Shift+F5 stops)" "$work/err" ||
  fail "the recording's message is '$(grep '^window_probe: recording' "$work/err")'"
# A screenshot meanwhile takes the next number: the recording's is taken.
xdotool key ctrl+F5
for _ in $(seq 100); do
  [ "$(announced saved)" != "$shot" ] && break
  sleep 0.05
done
[ "$(announced saved)" = "$work/capture/window_probe-0010.png" ] ||
  fail "the screenshot during the recording is $(announced saved)"
shot=$(announced saved)
xdotool key F4
wait_for_line faded || fail "the fade did not end"
sleep 0.3
xdotool key --window "$wid" ctrl+alt+F5
sleep 0.5
grep -q "^window_probe: recorded" "$work/err" || { echo "(Ctrl+Alt+F5 did not arrive: the X server took it; Ctrl+Shift+F5 instead)"; xdotool key ctrl+shift+F5; }
wait_for_announcement recorded
recording=$(announced recorded)
[ "$recording" = "$work/capture/window_probe-0009.gif" ] || fail "the recording is $recording"
info=$("$gif_frames" "$recording" "$work/frames") || fail "the recording does not read as a GIF"
echo "Ctrl+Shift+F5: $recording: $info"
read -r _ count _ delay _ size <<<"$info"
[ "$size" = 640x480 ] || fail "the recording is $size"
[ "$count" -ge 10 ] || fail "only $count frames recorded a fade of 60 steps"
[ "$(differing_pixels "$work/frames/0001.png" "$work/headless.png")" = 0 ] ||
  fail "the first frame is not the screen"
last=$(printf '%04d' "$count")
[ "$(differing_pixels "$work/frames/$last.png" "$work/headless.png")" = 0 ] ||
  fail "the last frame is not the screen the fade ended on"
faded=0
for frame in "$work"/frames/*.png; do
  # Only the faded rectangle (360,40)-(600,200) ever differs from the screen.
  convert "$frame" -fill black -draw "rectangle 360,40 600,200" "$work/outside.png"
  convert "$work/headless.png" -fill black -draw "rectangle 360,40 600,200" "$work/outside-expected.png"
  [ "$(differing_pixels "$work/outside.png" "$work/outside-expected.png")" = 0 ] ||
    fail "$(basename "$frame") differs outside the faded rectangle"
  [ "$(differing_pixels "$frame" "$work/headless.png")" != 0 ] && faded=$((faded + 1))
done
[ "$faded" -ge 8 ] || fail "only $faded frames show the fade"
echo "the recording's frames are the screens shown ($faded of $count show the fade)"

# Neither capture key nor F11 reached the program.
if grep -q '^key 63\|^key 87' "$work/out"; then fail "a window key reached the program"; fi
xdotool key F11
sleep 0.3
grep -q '^key 87' "$work/out" && fail "F11 reached the program"

# At 2x the graphics screen shows only its own colours; the text screen is
# enlarged by whole factors before the last, linear step: most of it keeps its
# own colours.
xdotool windowsize "$wid" 1280 960
sleep 0.5
import -window "$wid" "$work/twice.png"
[ "$(identify -format %wx%h "$work/twice.png")" = 1280x960 ] || fail "the window is not 1280 x 960"
extra=$(comm -23 <(colours "$work/twice.png") <(colours "$work/headless.png") | wc -l)
[ "$extra" = 0 ] || fail "at 2x the window shows $extra colours the screen does not have"
echo "2x graphics: no colour the screen does not have"
xdotool key F7
wait_for_line text || fail "the text screen did not come"
sleep 0.5
import -window "$wid" "$work/text-twice.png"
own=$(colours "$work/headless.text.png" | paste -sd '|')
total=$((1280 * 960))
kept=$(convert "$work/text-twice.png" -format %c histogram:info:- |
  awk -v own="$own" 'BEGIN { n = split(own, c, "|"); for (i = 1; i <= n; i++) keep[c[i]] = 1 }
    { for (i = 1; i <= NF; i++) if ($i ~ /^#/ && ($i in keep)) { sub(":", "", $1); s += $1 } }
    END { print s + 0 }')
echo "2x text: $((kept * 100 / total)) % of the pixels in the screen's own colours"
[ $((kept * 100 / total)) -ge 75 ] || fail "the 2x text screen is blurred"
xdotool key ctrl+F5
for _ in $(seq 100); do
  [ "$(announced saved)" != "$shot" ] && break
  sleep 0.05
done
text_shot=$(announced saved)
[ "$(identify -format %wx%h "$text_shot")" = 720x400 ] || fail "the text screenshot is not 720 x 400"
[ "$(differing_pixels "$text_shot" "$work/headless.text.png")" = 0 ] ||
  fail "the text screenshot is not the headless picture"
echo "Ctrl+F5 on the text screen: 720 x 400, equal to the headless picture"

# Esc ends the run: VEXA_RECORD holds all of it.
xdotool key Escape
for _ in $(seq 50); do
  kill -0 "$probe_pid" 2>/dev/null || break
  sleep 0.1
done
wait "$probe_pid"
status=$?
[ "$status" = 0 ] || fail "the probe ended with status $status"
info=$("$gif_frames" "$work/run.gif") || fail "VEXA_RECORD left no readable GIF"
echo "VEXA_RECORD in the window: $info"
read -r _ count _ delay _ size <<<"$info"
[ "$size" = 720x480 ] || fail "the run's recording, text and graphics, is $size"
[ "$delay" -ge 500 ] || fail "the run's recording lasts only $delay hundredths"
echo "VEXA_RECORD in the window: one picture of $size for the text and graphics screens"

# A key recording that cannot be written (past a file size limit of 1 KiB, as on
# a full disk) is announced as it fails and leaves no file; the key then starts a
# new one, and a stop that cannot complete it leaves none either.
mkdir -p "$work/full"
(ulimit -f 1 && exec env VEXA_VIDEO=window VEXA_CAPTURE="$work/full" "$probe" /dev/null) \
  >"$work/out" 2>"$work/err" &
probe_pid=$!
pids+=("$probe_pid")
wait_for_line ready || fail "the probe did not get ready under a file size limit"
wid=$(timeout 20 xdotool search --sync --name '^window_probe$' | head -n 1)
[ -n "$wid" ] || fail "the window did not appear"
timeout 10 xdotool windowfocus --sync "$wid" || fail "the window took no focus"
said() { grep -c "^window_probe: $1" "$work/err"; }
wait_for_said() {
  for _ in $(seq 100); do
    [ "$(said "$1")" -ge "$2" ] && return 0
    sleep 0.05
  done
  fail "no \"$1\" ($2) on standard error"
}
no_files_left() {
  [ -z "$(ls -A "$work/full")" ] || fail "$1 left $(ls -A "$work/full" | paste -sd ' ')"
}
xdotool key ctrl+shift+F5
wait_for_said "recording $work/full/window_probe-0001.gif (Ctrl+Shift+F5 stops)" 1
xdotool key F4
wait_for_said "recording stopped: cannot record $work/full/window_probe-0001.gif: File too large" 1
no_files_left "a recording that failed"
wait_for_line faded || fail "the fade did not end"
xdotool key ctrl+shift+F5
wait_for_said "recording $work/full/window_probe-0001.gif (Ctrl+Shift+F5 stops)" 2
xdotool key ctrl+shift+F5
wait_for_said "recording failed: cannot record $work/full/window_probe-0001.gif: File too large" 1
no_files_left "a recording that could not be completed"
xdotool key Escape
wait "$probe_pid"
status=$?
[ "$status" = 0 ] || fail "the probe under a file size limit ended with status $status"
echo "a key recording that cannot be written leaves no file; the next press starts a new one"
