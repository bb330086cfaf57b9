#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds the release programs and starts the
# exchange finder in a window on the bundled sample data. Arguments go to vexwin
# (for example /NOINTRO).
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
bash "$top/tools/dev/install-deps.sh"
cd "$top"
cmake --preset release -DBUILD_TESTING=OFF -DVEXA_BENCHMARKS=OFF >/dev/null
cmake --build --preset release --target vexwin -j"$(nproc)"
cd data
exec "$top/build/release/finder/vexwin" "$@"
