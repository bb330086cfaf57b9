#!/usr/bin/env bash
# Puts the web build's sizes into the README: builds the web preset, which
# measures the site (build/web/site-sizes.txt), and replaces the README's
# sentence on them with what the build measured.
# Usage: bash tools/dev/web-sizes.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake --preset web >/dev/null
cmake --build --preset web -j8 >/dev/null
python3 - build/web/site-sizes.txt README.md <<'PY'
import re
import sys

sizes = open(sys.argv[1], encoding="utf-8").read().strip()
readme = open(sys.argv[2], encoding="utf-8").read()
pattern = re.compile(r"The finder comes to about .*? KB compressed\)\.", re.S)
if not pattern.search(readme):
    sys.exit("README.md has no sentence on the web build's sizes")
readme = pattern.sub(lambda match: sizes, readme, count=1)
open(sys.argv[2], "w", encoding="utf-8").write(readme)
print(sizes)
PY
