# Sourced by the shell tests that start processes of their own, most of them in a
# real X server (Xvfb): a work folder that is removed at the end, every process
# the test puts in `pids` stopped at the end (newest first, so a program goes
# before the X server it needs), and an Xvfb on a display it picks itself.
#
# The caller sets its own shell options and its own `fail`. STOP_GRACE_TENTHS is
# how long (in tenths of a second) a process is given to end on SIGTERM before it
# is killed; 0 kills at once.

work=$(mktemp -d)
pids=()
: "${STOP_GRACE_TENTHS:=50}"

stop_started() {
  local i pid t
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    pid=${pids[i]}
    if ((STOP_GRACE_TENTHS > 0)); then
      kill "$pid" 2>/dev/null || continue
      for ((t = 0; t < STOP_GRACE_TENTHS; t++)); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
      done
    fi
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  rm -rf "$work"
}
trap stop_started EXIT

# Starts Xvfb with a screen of $1 (e.g. 1024x768) and points DISPLAY at it; its
# pid is xvfb_pid. Xvfb writes the free display number it chose to descriptor 3.
# False, with its log in $work/xvfb.log, when it did not start.
start_xvfb() {
  rm -f "$work/display"
  Xvfb -displayfd 3 -screen 0 "${1}x24" -nolisten tcp -noreset 3>"$work/display" \
    2>"$work/xvfb.log" &
  xvfb_pid=$!
  pids+=("$xvfb_pid")
  for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
  done
  [ -s "$work/display" ] || return 1
  export DISPLAY=":$(head -n 1 "$work/display")"
}

# The environment every such test runs its programs in: none of the VEXA_*
# settings or SDL's driver choice of whoever started the test, and no leak
# report (X's own libraries leak a little, which LeakSanitizer would turn into a
# failure).
clean_test_environment() {
  export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
  unset SDL_VIDEODRIVER VEXA_VIDEO VEXA_SPEED VEXA_KEYS VEXA_SNAPSHOTS VEXA_PRINTER VEXA_RECORD \
    VEXA_CAPTURE VEXA_TERMINAL VEXA_TRANSCRIPT
}

# Skips the test (status 77) unless every command named is installed.
skip_without() {
  local tool
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null; then
      echo "$tool is not installed: skipped"
      exit 77
    fi
  done
}

# The start of a test that needs an X server: skipped where Xvfb is not
# installed, else an Xvfb with a screen of $1 and the clean environment; a server
# that does not start is the caller's `fail`.
begin_xvfb_test() {
  skip_without Xvfb
  start_xvfb "$1" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  clean_test_environment
}

# What a probe run wrote to $work/out and $work/err, for a failure's report.
show_probe_output() {
  if [ -f "$work/out" ]; then
    echo "--- probe output"; cat "$work/out"
    echo "--- probe errors"; cat "$work/err"
  fi
}

# Pixels that differ between two pictures of the same size ("error" otherwise).
differing_pixels() {
  local count
  count=$(compare -metric AE "$1" "$2" null: 2>&1) && { echo "$count"; return; }
  [[ "$count" =~ ^[0-9]+$ ]] && echo "$count" || echo "error"
}

# Waits until a screenshot of $1 (a window id, or root) is the picture $2 (frames
# come asynchronously), failing with $3 when none is; the last screenshot is kept
# as $work/failed.png.
expect_picture() {
  local differing
  for _ in $(seq 40); do
    import -window "$1" "$work/shot.png" 2>/dev/null || { sleep 0.1; continue; }
    differing=$(differing_pixels "$work/shot.png" "$2")
    [ "$differing" = 0 ] && return
    sleep 0.1
  done
  cp "$work/shot.png" "$work/failed.png" 2>/dev/null
  fail "$3: $differing pixels differ"
}
