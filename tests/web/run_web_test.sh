#!/usr/bin/env bash
# The page in a real browser: builds the web preset (build/web/site), installs
# the pinned test driver (npm ci in tests/web), and runs web_test.mjs, which
# serves the site on 127.0.0.1, drives Debian's chromium through puppeteer-core
# and compares the page with headless runs of the native programs.
# Skipped (77) only where emscripten or chromium is not installed.
# Usage: run_web_test.sh VEXWIN VEXDEMO SOURCE_DIR WORK_DIR
set -uo pipefail

vexwin=$1
vexdemo=$2
source_dir=$3
work=$4
chromium=${CHROMIUM:-/usr/bin/chromium}

if ! command -v em++ >/dev/null; then
  echo "emscripten is not installed: skipped"
  exit 77
fi
if [ ! -x "$chromium" ]; then
  echo "chromium is not installed: skipped"
  exit 77
fi

fail() {
  echo "FAIL: $*"
  exit 1
}

command -v node >/dev/null && command -v npm >/dev/null || fail "node and npm are needed"
cd "$source_dir" || fail "no source folder $source_dir"
cmake --preset web >/dev/null || fail "cmake --preset web"
cmake --build --preset web -j"$(nproc)" >"$work.build.log" 2>&1 ||
  { cat "$work.build.log"; fail "the web build"; }
(cd tests/web && npm ci --no-audit --no-fund --loglevel=error) || fail "npm ci in tests/web"

# The browser's profile and everything else the test writes go to the work
# folder, which is left for a look after a failure and made anew for each run.
rm -rf "$work"
mkdir -p "$work/tmp"
driver=
# Stops the driver and whatever it started (the browser) if it is still running.
cleanup() {
  if [ -n "$driver" ] && kill -0 "$driver" 2>/dev/null; then
    kill -TERM -- "-$driver" 2>/dev/null
    sleep 1
    kill -KILL -- "-$driver" 2>/dev/null
  fi
  rm -rf "$work/tmp"
}
trap cleanup EXIT

# In a process group of its own, so that cleanup reaches the browser too.
TMPDIR="$work/tmp" CHROMIUM="$chromium" setsid node tests/web/web_test.mjs \
  build/web/site "$vexwin" "$vexdemo" data "$work" &
driver=$!
wait "$driver"
status=$?
driver=
exit "$status"
