#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds everything in release and runs the
# whole test suite (unit, scenario, asset, real-window and web-page tests).
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
bash "$top/tools/dev/install-deps.sh" --with-tests
cd "$top"
cmake --preset release -DBUILD_TESTING=ON -DVEXA_BENCHMARKS=ON >/dev/null
cmake --build --preset release -j"$(nproc)"
ctest --preset release -j"$(nproc)"
