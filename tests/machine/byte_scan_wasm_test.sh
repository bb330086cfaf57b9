#!/usr/bin/env bash
# The block scans' tests (byte_scan_test.cpp) built for WebAssembly with its
# 128-bit vectors, as the web build has them (em++ -msimd128), and run under node:
# the SIMD128 path and the portable one held to the same models as on the
# desktop. GoogleTest is compiled for it from Debian's sources (googletest, which
# libgtest-dev brings), once per work folder. Skipped (77) only where emscripten
# or node is not installed.
# Usage: byte_scan_wasm_test.sh SOURCE_DIR WORK_DIR
set -euo pipefail
source_dir=$1
work=$2
gtest=/usr/src/googletest/googletest

if ! command -v em++ >/dev/null; then
  echo "emscripten is not installed: skipped"
  exit 77
fi
if ! command -v node >/dev/null; then
  echo "node is not installed: skipped"
  exit 77
fi
[ -f "$gtest/src/gtest-all.cc" ] || { echo "FAIL: no GoogleTest sources in $gtest"; exit 1; }

# Debian's emscripten finds its JavaScript modules there (not in a newer node's).
export NODE_PATH=/usr/share/nodejs
mkdir -p "$work"
flags=(-std=c++20 -O2 -msimd128 -fexceptions -I"$gtest/include" -I"$source_dir")
for part in gtest-all gtest_main; do
  if [ ! -f "$work/$part.o" ]; then
    em++ "${flags[@]}" -I"$gtest" -c "$gtest/src/$part.cc" -o "$work/$part.o.part"
    mv "$work/$part.o.part" "$work/$part.o"
  fi
done
# The scans as the web build compiles them: the portable path stays scalar.
em++ "${flags[@]}" -fno-vectorize -fno-slp-vectorize -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=node \
  "$source_dir/machine/byte_scan.cpp" "$source_dir/tests/machine/byte_scan_test.cpp" \
  "$work/gtest-all.o" "$work/gtest_main.o" -o "$work/byte_scan_test.js"

# The page's engine runs the same code: node's glue loads the .wasm from the file.
node --no-experimental-fetch "$work/byte_scan_test.js" | tee "$work/output.txt"
status=${PIPESTATUS[0]}
[ "$status" -eq 0 ] || { echo "FAIL: the tests under node ended with status $status"; exit 1; }
# The vector path was there and taken, not skipped.
for test in CompactingDropsExactlyTheNulBytes FindsTheFirstNulOrCtrlZ FindsTheText \
            FindsTheTextOrTheFirstNulOrCtrlZ ABlockDenseWithFindsIsSearchedInOnePass; do
  grep -q "^\[       OK \] EveryPath/ByteScanTest\.$test/SIMD128 " "$work/output.txt" ||
    { echo "FAIL: $test did not run on the SIMD128 path"; exit 1; }
done
echo "the SIMD128 and portable paths pass under node"
