#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a while, each on a scratch copy of
# its seed corpus (fuzz/corpus/<name without _fuzz>), so the committed corpus
# stays as it is. A target that finds a fault stops with its report and the
# input that shows it; the script then fails.
#   bash fuzz/run.sh [seconds each, default 30] [build folder, default build/fuzz]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-30}
build=${2:-$top/build/fuzz}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0
for target in "$build"/fuzz/*_fuzz; do
  name=$(basename "$target" _fuzz)
  mkdir -p "$scratch/$name"
  if [ -d "$top/fuzz/corpus/$name" ]; then cp -r "$top/fuzz/corpus/$name/." "$scratch/$name/"; fi
  echo "fuzzing $name for ${seconds}s"
  if ! (cd "$scratch" && "$target" -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 \
        "$scratch/$name" 2>"$scratch/$name.log"); then
    tail -40 "$scratch/$name.log"
    status=1
  else
    grep -E "^(#[0-9]+[[:space:]]+DONE|stat::number_of_executed_units)" "$scratch/$name.log" || true
  fi
done
exit $status
