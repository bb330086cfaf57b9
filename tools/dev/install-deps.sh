#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, and only
# those that are missing. Uses sudo when not run as root.
# Usage: install-deps.sh [--with-web | --with-tests | --with-bench | --with-docs |
#                         --with-package-checks]
set -euo pipefail

# --with-web: also what the page needs (emscripten); --with-tests: everything the
# tests need, the page's included (a browser, and npm for the browser's driver).
build_packages=(g++ cmake make pkg-config gzip libsdl2-dev libx11-dev zlib1g-dev libgif-dev
                console-data)
web_packages=(emscripten)
test_packages=(libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev time
               xvfb xdotool imagemagick x11-apps x11-utils xfonts-base clang libclang-rt-14-dev
               "${web_packages[@]}" chromium gifsicle openbox libsixel-bin xterm kitty tmux xclip)
# bench/search/run.py: the search's peers, the CPU times and peak memory, and
# another processor emulated (--qemu)
bench_packages=(time ripgrep qemu-user)
# tools/dev/make-pictures.sh
docs_packages=(gifsicle)
# tools/dev/check-package.sh: the package built and checked, the pages and entries checked
package_packages=(dpkg-dev lintian desktop-file-utils man-db imagemagick)

wanted=("${build_packages[@]}")
case "${1:-}" in
  --with-web) wanted+=("${web_packages[@]}") ;;
  --with-docs) wanted+=("${docs_packages[@]}") ;;
  --with-bench) wanted+=("${bench_packages[@]}") ;;
  --with-package-checks) wanted+=("${package_packages[@]}") ;;
  --with-tests)
    wanted+=("${test_packages[@]}")
    # A Node.js from elsewhere brings its own npm, which Debian's would clash with.
    command -v npm >/dev/null || wanted+=(npm)
    ;;
esac

missing=()
for package in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  as_root=(sudo)
fi
echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
