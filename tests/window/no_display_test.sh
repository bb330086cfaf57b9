#!/usr/bin/env bash
# Without a display the window host (the default backend) refuses in one line that
# names VEXA_VIDEO=headless, and the program exits 1 having drawn nothing.
# Usage: no_display_test.sh WINDOW_PROBE
set -uo pipefail
probe=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Also without a session's runtime folder, where a display library that went looking
# would complain on a line of its own.
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u VEXA_VIDEO -u XDG_RUNTIME_DIR \
  "$probe" "$work/picture.png" >"$work/out" 2>"$work/err"
status=$?

fail() {
  echo "FAIL: $*"
  echo "--- standard error"; cat "$work/err"
  exit 1
}
[ "$status" -eq 1 ] || fail "exit status $status, not 1"
[ "$(wc -l <"$work/err")" -eq 1 ] || fail "standard error is not one line"
grep -q '^window_probe: cannot open a window: .*; set VEXA_VIDEO=headless to run without one$' \
  "$work/err" || fail "the message does not say so"
[ ! -s "$work/out" ] || fail "standard output is not empty"
[ ! -e "$work/picture.png" ] || fail "the program ran although no window could be had"
echo "refused as it should: $(cat "$work/err")"
