#!/usr/bin/env bash
# The ways a run of vexwin can get stuck, each ended in every way a person or the
# system ends a program: the table below, one row per case. Each row starts vexwin
# (headless with a key script, in a window under Xvfb with keys typed as real X
# events, or in a terminal: a pty under the fake terminal, typed into as the
# terminal sends keys), brings it into its state, ends it, and checks the exit
# status, the one line on standard error (or none), what standard output kept,
# what the printer got, that no process it started is left and, in a terminal,
# that the terminal was given back as it was (the settings as stty -a tells them,
# the main screen, the cursor, the keyboard). How long the end took after it was
# asked for is printed for each row and, worst case, for each way of ending.
#
# States:
#   wait       at the main screen, waiting for the query to be typed (window and
#              terminal)
#   loading    drawing the loading screen at the authentic speed, text showing
#   listing    searching a FIFO that an endless stream of matching lines comes
#              through: match after match drawn at max speed, never paced
#   paced      the same at the authentic speed, each match paced
#   endless    searching /dev/zero (an endless file of NUL bytes): nothing drawn
#   fifo       lum.dat a FIFO nobody writes to
#   stall      printing to a program that took 1000 bytes and reads no more
#   linger     the print job done, waiting for a program that never ends
#   sleep      printing to |sleep 1000 (headless and terminal)
#   box        lum.dat missing: the refusal shown in a message box (standard error
#              is no terminal) that waits to be dismissed (window only)
#   slow       searching a 24 MB lum.dat one read of which takes seconds, as a
#              read of a network mount can (below): read ahead by threads of the
#              program's where it has the processors for them
#   slow1      the same held to one processor: read by the program's own thread
# Endings: close (the window closed as a window manager does), the stop signals
# INT, TERM, HUP, QUIT, USR1, USR2 and ALRM, destroy (the window destroyed from
# outside, xdotool windowclose), xserver (the X server ends); in a terminal, ctrl-c
# (Ctrl+C typed), hangup (the terminal goes away) and suspend (Ctrl+Z typed, the
# terminal checked while the program is stopped, then SIGTERM and a continue, as
# a shell's kill does to a stopped job). Core files are allowed (ulimit -c
# unlimited), and none may be left: a run put in order before it ended leaves
# nothing to look at.
#
# Usage: fault_test.sh headless|window|terminal VEXWIN TOOL [STATE...]
#   (all the backend's states when none are named; TOOL is the window's
#   close_window, the terminal's fake_terminal_run, "-" headless). In a terminal,
#   TERMINAL_PROFILE (xterm, the default, or kitty) is the terminal it answers as.
set -uo pipefail

backend=$1
vexwin=$(realpath "$2")
close_window=$3
[ "$close_window" = - ] || close_window=$(realpath "$close_window")
fake_terminal=$close_window
profile=${TERMINAL_PROFILE:-xterm}
shift 3
only_states="$*"
here=$(cd "$(dirname "$0")" && pwd)
stub=$here/printer_stub.sh

if [ "$backend" = window ] && ! command -v Xvfb >/dev/null; then
  echo "Xvfb is not installed: skipped"
  exit 77
fi

# What a row leaves running is killed at once: the rows check their own endings.
STOP_GRACE_TENTHS=0
source "$here/../support/xvfb_session.sh"

failures=0
fail_row() {
  echo "FAIL: $row: $*"
  echo "--- standard error"; cat "$run/err"
  failures=$((failures + 1))
}

# Sample data for the print states: 3000 lines that a search for BOSTON lists and
# the print pass prints (the query is not at their first character), about 120 KB:
# more than a pipe holds.
for ((i = 0; i < 3000; i++)); do
  printf '%04d BOSTON, MA 617-555-01%02d EXCHANGE\r\n' "$i" $((i % 100))
done >"$work/print.dat"

# The slow read: a shim preloaded into vexwin (slow_read_shim.cpp, its path in
# SLOW_READ_SHIM) makes the one read of lum.dat that reaches offset 600000 sleep
# 3 s first, and end with EINTR when a signal cuts the sleep short; it marks
# $run/slow.begun as it begins, $run/slow.done once the read it held returned.
# A run that ended waited for no read when the second is not there. vexwin is
# started through a script that preloads the shim (and holds slow1 to one of the
# processors this test may use; a sanitizer's runtime, which must come first, is
# preloaded before it); the data, 24 MB of the print records, is made once and
# linked into each row's folder.
real_vexwin=$vexwin
sanitizer_runtime=$(ldd "$real_vexwin" 2>/dev/null | awk '/libasan/ { print $3 }')
prepare_slow_read() {
  [ -e "$work/slow.dat" ] || for ((i = 0; i < 200; i++)); do cat "$work/print.dat"; done >"$work/slow.dat"
  ln "$work/slow.dat" "$run/lum.dat"
  local held=""
  if [ "$state" = slow1 ]; then
    held="taskset -c $(taskset -pc $$ | sed 's/.*: //; s/[,-].*//')"
  fi
  cat >"$run/slow-vexwin" <<EOF2
#!/bin/sh
exec $held env LD_PRELOAD="${sanitizer_runtime:+$sanitizer_runtime }${SLOW_READ_SHIM:?}" SLOW_READ_AT=600000 SLOW_READ_MARK=$run/slow "$real_vexwin" "\$@"
EOF2
  chmod +x "$run/slow-vexwin"
  vexwin=$run/slow-vexwin
}

start_x_server() {
  start_xvfb 1024x768 || { echo "FAIL: Xvfb did not start: $(cat "$work/xvfb.log")"; exit 1; }
}

clean_test_environment
[ "$backend" = window ] && start_x_server

# Waits until the program has `$1` open (a path its descriptors lead to).
wait_for_open() {
  local fd
  for _ in $(seq 200); do
    for fd in /proc/"$pid"/fd/*; do
      [ "$(readlink "$fd" 2>/dev/null)" = "$1" ] && return 0
    done
    sleep 0.05
  done
  return 1
}

wait_for_file() {
  for _ in $(seq 200); do
    [ -e "$1" ] && return 0
    sleep 0.05
  done
  return 1
}

# Tells the fake terminal $1 (a command: "type BOSTON\r", "hangup", ...).
tell() { echo "$1" >"$run/control"; }

# Types keys into the window: "text:WORD" types WORD, anything else is a key.
type_keys() {
  local key
  for key in "$@"; do
    case $key in
      text:*) xdotool type --delay 20 "${key#text:}" </dev/null ;;
      *) xdotool key "$key" </dev/null ;;
    esac
  done
}

# Starts vexwin in the row's folder with the settings of its state, and brings it
# there. Sets pid; false when the state was not reached.
enter_state() {
  local keys="" speed=max printer="" data=print
  case $state in
    listing | paced) data=stream ;;
    endless) data=zero ;;
    fifo) data=fifo ;;
    stall | linger) data=print; printer="|$stub $state $run" ;;
    sleep) data=print; printer="|sleep 1000" ;;
    box) data=none ;;
    slow | slow1) data=slow ;;
  esac
  [ "$state" = loading ] || [ "$state" = paced ] && speed=authentic
  case $data in
    stream)
      mkfifo "$run/lum.dat"
      (yes "$(printf 'BOSTON, MA 617-555-0100\r')" >"$run/lum.dat" 2>/dev/null) &
      pids+=($!)
      ;;
    zero) ln -s /dev/zero "$run/lum.dat" ;;
    fifo) mkfifo "$run/lum.dat" ;;
    print) cp "$work/print.dat" "$run/lum.dat" ;;
    slow) prepare_slow_read ;;
  esac
  local query=BOSTON
  if [ "$backend" = headless ]; then
    keys="{wait}{wait}$query{Enter}"
    case $state in stall | linger | sleep) keys+="{wait}{wait}{Enter}" ;; esac
  fi
  # (A shell starts a background job with SIGINT and SIGQUIT ignored: they are
  # given back, as a terminal would have them.)
  if [ "$backend" = terminal ]; then
    # On a pty of the fake terminal's: its standard error to a file, its standard
    # output the terminal (what is left there is in term/screen); the snapshots
    # tell when the prompt is up.
    mkfifo "$run/control"
    mkdir -p "$run/term"
    (
      cd "$run" && { ulimit -c unlimited 2>/dev/null || :; } &&
        exec env --default-signal=INT,QUIT VEXA_VIDEO=terminal VEXA_SPEED="$speed" \
          VEXA_SNAPSHOTS="$run/shots" ${printer:+VEXA_PRINTER="$printer"} \
          "$fake_terminal" "$profile" 107x38 "$run/control" "$run/term" --stderr "$run/err" \
          -- "$vexwin" /NOINTRO >"$run/out" 2>"$run/tool-err"
    ) &
    tool_pid=$!
    pids+=("$tool_pid")
    wait_for_file "$run/term/pid" || return 1
    pid=$(cat "$run/term/pid")
  else
    (
      cd "$run" && { ulimit -c unlimited 2>/dev/null || :; } &&
        exec env --default-signal=INT,QUIT VEXA_VIDEO="$backend" VEXA_SPEED="$speed" VEXA_KEYS="$keys" \
          ${printer:+VEXA_PRINTER="$printer"} "$vexwin" /NOINTRO >"$run/out" 2>"$run/err"
    ) &
    pid=$!
    pids+=("$pid")
  fi
  if [ "$backend" = window ]; then
    wid=$(timeout 20 xdotool search --sync --name '^vexwin$' </dev/null | head -n 1)
    [ -n "$wid" ] || return 1
    timeout 10 xdotool windowfocus --sync "$wid" </dev/null || return 1
    case $state in
      wait) type_keys F1; sleep 0.5 ;;
      loading) sleep 0.5 ;;
      *) type_keys "text:$query" Return ;;
    esac
  fi
  if [ "$backend" = terminal ]; then
    case $state in
      wait) wait_for_file "$run/shots/0002.json" || return 1 ;;
      loading) sleep 0.5 ;;
      *) tell "type $query\r" ;;
    esac
  fi
  case $state in
    listing | paced) wait_for_open "$run/lum.dat" && sleep 0.3 ;;
    endless) wait_for_open /dev/zero && sleep 0.3 ;;
    fifo) wait_for_open "$run/lum.dat" && sleep 0.3 ;;
    slow | slow1) vexwin=$real_vexwin; wait_for_file "$run/slow.begun" ;;
    box)
      for _ in $(seq 200); do
        [ -s "$run/err" ] && break
        sleep 0.05
      done
      sleep 0.5
      ;;
    stall | linger | sleep)
      # After the search and its notice, Enter on Print: pressed until printing starts.
      local marker=$run/pid
      [ "$state" = linger ] && marker=$run/done
      for _ in $(seq 40); do
        [ -e "$marker" ] && break
        [ "$backend" = window ] && type_keys Return
        [ "$backend" = terminal ] && tell 'type \r'
        [ "$state" = sleep ] && pgrep -P "$pid" -x sh >/dev/null && break
        sleep 0.5
      done
      # The printer's command runs in a shell of its own, the head of its group.
      if [ "$state" = sleep ]; then
        pgrep -P "$pid" -x sh >"$run/pid" || return 1
      fi
      wait_for_file "$marker" || return 1
      [ "$state" = stall ] && { wait_for_file "$run/job" && sleep 0.5; }
      ;;
  esac
  kill -0 "$pid" 2>/dev/null
}

# Whether a process of the process group $1 is still running (not merely waiting
# to be reaped by whoever inherited it).
group_running() {
  ps -e -o pgid=,stat= | awk -v group="$1" '$1 == group && $2 !~ /^Z/ { found = 1 } END { exit !found }'
}

process_running() {
  ps -o stat= -p "$1" | grep -q '^[^Z]'
}

declare -A worst
run_row() {
  row="$backend $state $ending"
  run=$work/$backend-$state-$ending
  mkdir -p "$run"
  if ! enter_state; then
    fail_row "the state was not reached"
    kill -KILL "$pid" 2>/dev/null
    return
  fi
  # The processes it started, and their process groups: none may be left after.
  # (Groups of their own only: one that shares vexwin's is the test's too.)
  local children groups own
  own=$(ps -o pgid= -p "$pid" | tr -d ' ')
  children=$(pgrep -P "$pid" | paste -sd ' ')
  groups=$(for child in $children; do ps -o pgid= -p "$child" | tr -d ' '; done | sort -u |
    grep -vx "$own" | paste -sd ' ')
  local sent ended status stopped_stty=""
  sent=$(date +%s%N)
  case $ending in
    close) "$close_window" vexwin ;;
    destroy) xdotool windowclose "$wid" </dev/null ;;
    xserver) kill "$xvfb_pid" ;;
    ctrl-c) tell 'type \x03' ;;
    hangup) tell hangup ;;
    suspend)
      # Stopped with the terminal given back; then ended as a shell's kill ends a
      # stopped job, with a continue after the signal.
      tell 'type \x1a'
      wait_for_file "$run/term/stopped" && stopped_stty=$(cat "$run/term/stopped.stty")
      sent=$(date +%s%N)
      kill -TERM "$pid"
      tell continue
      ;;
    *) kill -"$ending" "$pid" ;;
  esac
  # Ended within 5 s, or stuck: a watchdog kills what is still running then. It
  # ends by itself once the run is gone, never by a signal: a subshell that a
  # signal ends as it starts runs this script's EXIT trap (removing $work).
  (
    for _ in $(seq 100); do
      kill -0 "$pid" 2>/dev/null || exit 0
      sleep 0.05
    done
    kill -KILL "$pid" 2>/dev/null && touch "$run/stuck"
  ) &
  local watchdog=$!
  if [ "$backend" = terminal ]; then
    # vexwin is no child of this shell: the fake terminal says how it ended.
    wait "$tool_pid" 2>/dev/null
    ended=$(date +%s%N)
    status=$(cat "$run/term/status" 2>/dev/null || echo "unknown")
  else
    wait "$pid" 2>/dev/null
    status=$?
    ended=$(date +%s%N)
  fi
  wait "$watchdog" 2>/dev/null
  if [ -e "$run/stuck" ]; then
    fail_row "still running 5 s after $ending"
    return
  fi
  local ms=$(((ended - sent) / 1000000))

  local want_status=0 want_err=""
  if [ "$state" = box ]; then
    want_status=1  # the run failed; a signal ends the process as the box waits
    want_err="vexwin: cannot open lum.dat: No such file or directory in $run (start the program in the folder that holds lum.dat)"
  fi
  case $ending in
    INT | TERM | HUP | QUIT | USR1 | USR2 | ALRM) want_status=$((128 + $(kill -l "$ending"))) ;;
    ctrl-c) want_status=130 ;;
    hangup) want_status=129 ;;
    suspend) want_status=143 ;;
    destroy) want_status=1; want_err="vexwin: lost the display: X error BadWindow (invalid Window parameter)" ;;
    xserver) want_status=1; want_err="vexwin: lost the display: the connection to X server $DISPLAY was broken" ;;
  esac
  # A window destroyed while the program's thread was in the slow read is seen by
  # whichever request of its turn comes first: a frame drawn into it, or not.
  if [ "$ending" = destroy ] && case $state in slow | slow1) ;; *) false ;; esac &&
    [ "$(cat "$run/err")" = "vexwin: lost the display: X error BadDrawable (invalid Pixmap or Window parameter)" ]; then
    want_err=$(cat "$run/err")
  fi
  [ "$status" = "$want_status" ] || fail_row "exit status $status, not $want_status"
  [ -z "$(find "$run" -maxdepth 1 -name 'core*' -print -quit)" ] || fail_row "a core file is left"
  [ "$(cat "$run/err")" = "$want_err" ] || fail_row "standard error is not '$want_err'"
  # Only a text screen left showing stays on standard output (in a terminal: on
  # the terminal's main screen, once it is given back).
  local out=$run/out
  [ "$backend" = terminal ] && out=$run/term/screen
  if [ "$ending" = hangup ]; then
    :  # the terminal is gone: nothing can be left on it
  elif [ "$state" = loading ]; then
    grep -q 'VexaWin' "$out" || fail_row "the loading screen showing is not on standard output"
  else
    [ ! -s "$out" ] || fail_row "standard output holds a stale screen: $(head -n 1 "$out")"
  fi
  # The terminal as it was (but where it went away): its settings byte for byte,
  # the main screen, the cursor shown, no keyboard mode left.
  if [ "$backend" = terminal ] && [ "$ending" != hangup ]; then
    cmp -s "$run/term/before.stty" "$run/term/after.stty" ||
      fail_row "the terminal's settings differ: $(diff "$run/term/before.stty" "$run/term/after.stty" | tr '\n' ' ')"
    if [ "$ending" = suspend ]; then
      [ "$stopped_stty" = "$(cat "$run/term/before.stty")" ] ||
        fail_row "the terminal was not given back while the program was stopped"
    fi
    [ "$(cat "$run/term/given-back" 2>/dev/null)" = "$(printf '%s\n' 'alternate-screen 0' \
      'cursor-shown 1' 'autowrap 1' 'application-keypad 0' 'kitty-keyboard 0' \
      'modify-other-keys 0')" ] ||
      fail_row "the terminal was not given back: $(tr '\n' ' ' <"$run/term/given-back")"
  fi
  local child group
  for child in $children; do
    for _ in $(seq 100); do
      process_running "$child" || break
      sleep 0.01
    done
    process_running "$child" && fail_row "a process it started is left ($child)"
  done
  for group in $groups $([ -s "$run/pid" ] && cat "$run/pid"); do
    for _ in $(seq 100); do
      group_running "$group" || break
      sleep 0.01
    done
    group_running "$group" && fail_row "a process it started is left (process group $group)"
  done
  # A job cut short is never handed on; a job that was whole is. (Looked at once
  # the printer's program is gone, so that one left running had its chance.)
  local printed="-"
  case $state in
    stall)
      if [ -e "$run/done" ]; then
        fail_row "the printer handed a cut job on as complete"
        printed="$(wc -c <"$run/done") bytes, handed on"
      else
        printed="$(wc -c <"$run/job") bytes, not handed on"
      fi
      ;;
    linger)
      [ -e "$run/done" ] || fail_row "the whole job was not handed on"
      printed="$(wc -c <"$run/done") bytes, handed on"
      ;;
    sleep) printed="nothing read" ;;
    slow | slow1)
      [ ! -e "$run/slow.done" ] || fail_row "the end waited for the slow read to end"
      if [ -e "$run/slow.cut" ]; then printed="-, the slow read cut short"; else printed="-"; fi
      ;;
  esac
  printf '%-8s %-8s %-7s  status %3s  %5d ms  printer: %s\n' "$backend" "$state" "$ending" \
    "$status" "$ms" "$printed"
  local key="$backend $ending"
  if [ -z "${worst[$key]:-}" ] || [ "$ms" -gt "${worst[$key]}" ]; then worst[$key]=$ms; fi
  [ "$ending" = xserver ] && start_x_server
}

if [ "$backend" = window ]; then
  states="wait loading listing paced endless fifo stall linger box"
  endings="close INT TERM HUP QUIT USR1 USR2 ALRM"
elif [ "$backend" = terminal ]; then
  states="wait loading listing paced endless fifo stall linger sleep"
  endings="ctrl-c hangup suspend INT TERM HUP QUIT USR1 USR2 ALRM"
else
  states="listing endless fifo stall linger sleep"
  endings="INT TERM HUP QUIT USR1 USR2 ALRM"
fi
states=${only_states:-$states}
for state in $states; do
  for ending in $endings; do run_row; done
  # The display lost at a wait and while the program reads without waiting.
  if [ "$backend" = window ] && case $state in wait | endless | slow | slow1) ;; *) false ;; esac; then
    for ending in destroy xserver; do run_row; done
  fi
done

echo "worst time from the ending asked for to the process gone:"
for key in "${!worst[@]}"; do echo "  $key: ${worst[$key]} ms"; done | sort
[ "$failures" = 0 ] || { echo "$failures failures"; exit 1; }
echo "every case ended as it should"
