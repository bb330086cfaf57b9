#!/usr/bin/env bash
# The install and the package, as CI checks them: `cmake --install` into a
# temporary prefix, the installed vexwin run headless from another folder on the
# installed sample data, both manual pages rendered without warnings, both
# desktop entries validated, and the .deb built and checked with lintian. The
# only lintian findings allowed are those about the licence, which is not ours
# to choose: they are listed, not fixed.
# Usage: bash tools/check-package.sh [BUILD_FOLDER]   (default: build/release)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build/release}" && pwd)
bash "$top/tools/install-deps.sh" --with-package-checks

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --build "$build" -j"$(nproc)" --target vexwin vexdemo vexa_icons vexa_compressed_docs >/dev/null
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
for file in bin/vexwin bin/vexdemo share/man/man6/vexwin.6.gz share/man/man6/vexdemo.6.gz \
  share/applications/vexwin.desktop share/applications/vexdemo.desktop \
  share/icons/hicolor/48x48/apps/vexa.png share/icons/hicolor/128x128/apps/vexa.png \
  share/icons/hicolor/256x256/apps/vexa.png share/vexa/lum.dat share/vexa/README.md \
  share/doc/vexa/changelog.gz; do
  [ -f "$prefix/$file" ] || fail "cmake --install put no $file in place"
done
for size in 48 128 256; do
  got=$(identify -format %wx%h "$prefix/share/icons/hicolor/${size}x$size/apps/vexa.png")
  [ "$got" = "${size}x$size" ] || fail "the $size icon is $got"
done
echo "installed: $(cd "$prefix" && find . -type f | sort | paste -sd ' ')"

# The installed finder, in the installed data's folder, far from the sources.
(cd "$prefix/share/vexa" && env VEXA_VIDEO=headless VEXA_SPEED=max \
  VEXA_PRINTER="$work/printed.txt" \
  VEXA_KEYS='{wait}{wait}BOSTON{Enter}{wait}{wait}{Enter}{wait}{Down}{wait}{Enter}' \
  "$prefix/bin/vexwin" /NOINTRO >"$work/out") || fail "the installed vexwin failed"
grep -q 'BOSTON, MA' "$work/printed.txt" || fail "the installed vexwin printed no BOSTON line"
"$prefix/bin/vexwin" --version | grep -qx "vexwin [0-9.]*" || fail "vexwin --version"
echo "the installed vexwin searched and printed $(wc -l <"$work/printed.txt") lines"

for page in vexwin vexdemo; do
  warnings=$(MANWIDTH=80 man --warnings -l "$prefix/share/man/man6/$page.6.gz" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man $page: $warnings"
done
echo "both manual pages render without warnings"
desktop-file-validate "$prefix"/share/applications/*.desktop || fail "desktop-file-validate"
grep -qx "Path=$prefix/share/vexa" "$prefix/share/applications/vexwin.desktop" ||
  fail "the finder's desktop entry does not start in the sample data's folder"
echo "both desktop entries are valid"

# The package, built and checked.
(cd "$build" && cpack -G DEB -B "$work/package" >/dev/null) || fail "cpack"
deb=$(ls "$work"/package/*.deb)
dpkg-deb --info "$deb" | sed -n 's/^ \(Package\|Version\|Depends\|Section\):/\1:/p'
dpkg-deb --contents "$deb" | awk '{print $6}' | grep -qx './usr/share/vexa/lum.dat' ||
  fail "the package holds no sample data"
lintian --tag-display-limit 0 "$deb" >"$work/lintian" 2>&1 || true
# Findings about the licence stay: choosing one is not ours.
licence='no-copyright-file|copyright'
others=$(grep -E '^[EW]: ' "$work/lintian" | grep -Ev "$licence" || true)
echo "lintian, about the licence (left as they are):"
grep -E "$licence" "$work/lintian" | sed 's/^/  /' || true
[ -z "$others" ] || fail "lintian: $others"
echo "lintian: no other errors or warnings"
