#!/usr/bin/env bash
# Builds both programs for the browser (the web preset) and serves the page on
# this machine only, for a person to open: http://127.0.0.1:PORT/ (default port
# 8012; the first argument chooses another). Ctrl+C stops the server.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
port=${1:-8012}
bash "$top/tools/dev/install-deps.sh" --with-web
cd "$top"
cmake --preset web >/dev/null
cmake --build --preset web -j"$(nproc)"
echo "Open http://127.0.0.1:$port/ (the finder) or http://127.0.0.1:$port/?program=demo"
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory build/web/site
