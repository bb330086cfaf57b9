#!/usr/bin/env bash
# The window honours the settings a headless run takes: VEXA_KEYS is typed as
# the run takes it (a group as each wait begins) and VEXA_SNAPSHOTS takes a
# snapshot at every wait and at the end. The finder's README run in a window
# under Xvfb leaves the snapshots, printout, transcript, closing screen and
# status of the same run headless; only the ticks (real time in the window) may
# differ.
# Usage: settings_test.sh VEXWIN DATA_FILE
set -uo pipefail

vexwin=$1
data=$2
source "$(dirname "$0")/../support/xvfb_session.sh"
fail() {
  echo "FAIL: $*"
  for video in headless window; do
    [ -f "$work/$video/err" ] && { echo "--- $video errors"; cat "$work/$video/err"; }
  done
  exit 1
}

begin_xvfb_test 1024x768

keys='{wait}{wait}BOSTON{Enter}{wait}{wait}{Enter}{wait}{Down}{wait}{Enter}'
for video in headless window; do
  mkdir -p "$work/$video/run"
  cp "$data" "$work/$video/run/lum.dat"
  (cd "$work/$video/run" &&
    VEXA_VIDEO=$video VEXA_SPEED=max VEXA_KEYS=$keys VEXA_SNAPSHOTS="$work/$video/shots" \
      VEXA_PRINTER="$work/$video/printed.txt" VEXA_TRANSCRIPT="$work/$video/transcript.txt" \
      timeout 60 "$vexwin" /NOINTRO \
      >"$work/$video/out" 2>"$work/$video/err")
  echo $? >"$work/$video/status"
done

[ "$(cat "$work/window/status")" = "$(cat "$work/headless/status")" ] ||
  fail "the window ended with status $(cat "$work/window/status"), headless with $(cat "$work/headless/status")"
[ "$(cat "$work/headless/status")" = 0 ] || fail "the headless run ended with $(cat "$work/headless/status")"
[ ! -s "$work/window/err" ] || fail "the window said something"
cmp -s "$work/window/out" "$work/headless/out" || fail "the closing screens differ"
cmp -s "$work/window/printed.txt" "$work/headless/printed.txt" || fail "the printouts differ"
[ -s "$work/window/printed.txt" ] || fail "nothing was printed"
cmp -s "$work/window/transcript.txt" "$work/headless/transcript.txt" || fail "the transcripts differ"
grep -qx "BSTNMA07DS1  857-654  BOSTON, MA" "$work/window/transcript.txt" ||
  fail "the transcript lacks the last match"

snapshots=$(cd "$work/headless/shots" && ls)
[ "$(cd "$work/window/shots" && ls)" = "$snapshots" ] ||
  fail "the window's snapshots are $(cd "$work/window/shots" && ls | paste -sd ' '), headless $(echo $snapshots)"
for file in $snapshots; do
  case $file in
    *.json)
      cmp -s <(sed 's/"ticks": [0-9]*//' "$work/window/shots/$file") \
        <(sed 's/"ticks": [0-9]*//' "$work/headless/shots/$file") || fail "$file differs"
      ;;
    *) cmp -s "$work/window/shots/$file" "$work/headless/shots/$file" || fail "$file differs" ;;
  esac
done
echo "the window's run: $(echo "$snapshots" | grep -c json) snapshots, the printout, the" \
  "transcript and the closing screen as headless"
