#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds the release programs and starts the
# demonstration in a window. It runs for about a minute; closing the window ends
# it early.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
bash "$top/tools/dev/install-deps.sh"
cd "$top"
cmake --preset release -DBUILD_TESTING=OFF -DVEXA_BENCHMARKS=OFF >/dev/null
cmake --build --preset release --target vexdemo -j"$(nproc)"
exec "$top/build/release/demo/vexdemo" "$@"
