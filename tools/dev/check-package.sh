#!/usr/bin/env bash
# The install and the package, as CI checks them: `cmake --install` into a
# temporary prefix, the installed vexwin run headless through the desktop entry's
# launcher (in the user's own data folder, made with the installed sample, the
# installed folder left as it was), both manual pages rendered without warnings,
# both desktop entries validated, and the .deb built and checked with lintian. The
# only lintian findings allowed are those about the licence, which is not ours
# to choose: they are listed, not fixed.
# Usage: bash tools/dev/check-package.sh [BUILD_FOLDER]   (default: build/release)
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$top/build/release}" && pwd)
bash "$top/tools/dev/install-deps.sh" --with-package-checks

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
  share/doc/vexa/changelog.gz libexec/vexa/vexwin-start; do
  [ -f "$prefix/$file" ] || fail "cmake --install put no $file in place"
done
for size in 48 128 256; do
  got=$(identify -format %wx%h "$prefix/share/icons/hicolor/${size}x$size/apps/vexa.png")
  [ "$got" = "${size}x$size" ] || fail "the $size icon is $got"
done
echo "installed: $(cd "$prefix" && find . -type f | sort | paste -sd ' ')"

# The installed finder as its desktop entry starts it, from a folder far from the
# sources, for a user who never ran it: in the user's own data folder, made with
# the installed sample, where a printout to a file named without a folder lands.
[ -x "$prefix/libexec/vexa/vexwin-start" ] || fail "the launcher is not executable"
mkdir "$work/home"
(cd "$work" && env -u XDG_DATA_HOME HOME="$work/home" VEXA_VIDEO=headless VEXA_SPEED=max \
  VEXA_PRINTER=printed.txt \
  VEXA_KEYS='{wait}{wait}BOSTON{Enter}{wait}{wait}{Enter}{wait}{Down}{wait}{Enter}' \
  "$prefix/libexec/vexa/vexwin-start" /NOINTRO >"$work/out") || fail "the installed vexwin failed"
own=$work/home/.local/share/vexa
cmp -s "$own/lum.dat" "$prefix/share/vexa/lum.dat" || fail "the user's folder has no copy of the sample"
grep -q 'BOSTON, MA' "$own/printed.txt" || fail "the installed vexwin printed no BOSTON line there"
[ "$(ls "$prefix/share/vexa" | paste -sd ' ')" = "README.md lum.dat" ] ||
  fail "the installed data folder now holds $(ls "$prefix/share/vexa" | paste -sd ' ')"
"$prefix/bin/vexwin" --version | grep -qx "vexwin [0-9.]*" || fail "vexwin --version"
echo "the installed vexwin searched and printed $(wc -l <"$own/printed.txt") lines in ~/.local/share/vexa"

for page in vexwin vexdemo; do
  warnings=$(MANWIDTH=80 man --warnings -l "$prefix/share/man/man6/$page.6.gz" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man $page: $warnings"
done
echo "both manual pages render without warnings"
desktop-file-validate "$prefix"/share/applications/*.desktop || fail "desktop-file-validate"
grep -qx "Exec=$prefix/libexec/vexa/vexwin-start" "$prefix/share/applications/vexwin.desktop" ||
  fail "the finder's desktop entry does not run the launcher"
if grep -q '^Path=' "$prefix/share/applications/vexwin.desktop"; then
  fail "the finder's desktop entry starts in a folder of its own"
fi
echo "both desktop entries are valid"

# The package, built and checked.
(cd "$build" && cpack -G DEB -B "$work/package" >/dev/null) || fail "cpack"
deb=$(ls "$work"/package/*.deb)
dpkg-deb --info "$deb" | sed -n 's/^ \(Package\|Version\|Depends\|Section\):/\1:/p'
dpkg-deb --contents "$deb" | awk '{print $6}' | grep -qx './usr/share/vexa/lum.dat' ||
  fail "the package holds no sample data"
dpkg-deb --contents "$deb" | awk '$1 == "-rwxr-xr-x" {print $6}' |
  grep -qx './usr/libexec/vexa/vexwin-start' || fail "the package holds no launcher to run"
dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/share/applications/vexwin.desktop |
  grep -qx 'Exec=/usr/libexec/vexa/vexwin-start' || fail "the package's entry does not run the launcher"
lintian --tag-display-limit 0 "$deb" >"$work/lintian" 2>&1 || true
# Findings about the licence stay: choosing one is not ours.
licence='no-copyright-file|copyright'
others=$(grep -E '^[EW]: ' "$work/lintian" | grep -Ev "$licence" || true)
echo "lintian, about the licence (left as they are):"
grep -E "$licence" "$work/lintian" | sed 's/^/  /' || true
[ -z "$others" ] || fail "lintian: $others"
echo "lintian: no other errors or warnings"
