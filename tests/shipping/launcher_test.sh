#!/usr/bin/env bash
# The finder's desktop launcher (data/desktop/vexwin-start, with the paths the
# install writes in it pointing at the build's vexwin and the sample): it starts
# vexwin in vexa/ of the user's data folder, made on the first start with the
# sample as its lum.dat where the user has none yet; a printout to a relative
# file lands there.
# Usage: launcher_test.sh SOURCE_FOLDER VEXWIN
set -uo pipefail
top=$1
vexwin=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $case: $*"; failures=$((failures + 1)); }

sample=$work/installed/lum.dat
mkdir -p "$work/installed"
cp "$top/data/lum.dat" "$sample"
sed -e "s|@VEXA_PROGRAM@|$vexwin|" -e "s|@VEXA_SAMPLE@|$sample|" \
  "$top/data/desktop/vexwin-start" >"$work/vexwin-start"
chmod +x "$work/vexwin-start"

# Runs the launcher for a user whose home is $home, from another folder: a
# search for BOSTON, printed to a file named without a folder, then Quit.
start() {
  (cd "$work/installed" && env -u XDG_DATA_HOME HOME="$home" "$@" VEXA_VIDEO=headless \
    VEXA_SPEED=max VEXA_PRINTER=printed.txt \
    VEXA_KEYS='{wait}{wait}BOSTON{Enter}{wait}{wait}{Enter}{wait}{Down}{wait}{Enter}' \
    "$work/vexwin-start" /NOINTRO >"$work/out" 2>"$work/err")
}

# case | what the user's data folder holds before | XDG_DATA_HOME | where vexwin must run
while IFS='|' read -r case before xdg expected; do
  home=$work/home-${case// /-}
  mkdir -p "$home"
  folder=$home/${expected}
  case $before in
    own) mkdir -p "$folder" && printf 'MYOWNLINE  617-555-0100  BOSTON, MA\r\n' >"$folder/lum.dat" ;;
    upper) mkdir -p "$folder" && printf 'UPPERCASE  617-555-0100  BOSTON, MA\r\n' >"$folder/LUM.DAT" ;;
  esac
  settings=()
  [ "$xdg" = - ] || settings=(XDG_DATA_HOME="${xdg/HOME/$home}")
  start "${settings[@]}"
  status=$?
  [ "$status" = 0 ] || { fail "status $status: $(cat "$work/err")"; continue; }
  grep -q 'Shutting Down' "$work/out" || fail "the closing screen is not on standard output"
  [ -s "$folder/printed.txt" ] || fail "no printout in $folder"
  case $before in
    nothing) cmp -s "$folder/lum.dat" "$sample" || fail "lum.dat is not the sample" ;;
    own) grep -q MYOWNLINE "$folder/printed.txt" || fail "the user's own lum.dat was not searched"
      grep -q MYOWNLINE "$folder/lum.dat" || fail "the user's own lum.dat was replaced" ;;
    upper) [ ! -e "$folder/lum.dat" ] || fail "a lum.dat was put beside the user's LUM.DAT"
      grep -q UPPERCASE "$folder/printed.txt" || fail "the user's LUM.DAT was not searched" ;;
  esac
  [ "$(ls -A "$work/installed")" = lum.dat ] || fail "the installed folder holds $(ls -A "$work/installed")"
  echo "$case: vexwin ran in ${folder#"$work"/}"
done <<'TABLE'
first start|nothing|-|.local/share/vexa
XDG data folder|nothing|HOME/data|data/vexa
relative XDG data folder ignored|nothing|data|.local/share/vexa
the user's own lum.dat kept|own|-|.local/share/vexa
the user's LUM.DAT taken as it is|upper|-|.local/share/vexa
TABLE

[ "$failures" = 0 ] || { echo "$failures failures"; exit 1; }
echo "the launcher starts vexwin in the user's own data folder"
