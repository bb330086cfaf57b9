#!/usr/bin/env bash
# tools/dev/make-pictures.sh still makes the README's pictures: the still pictures are
# exactly the committed ones, the GIFs have the committed frame count and size
# (the demo's random colours differ from run to run).
# Usage: pictures_test.sh SOURCE_FOLDER VEXWIN VEXDEMO GIF_FRAMES
set -uo pipefail
top=$1
export VEXWIN=$2 VEXDEMO=$3
gif_frames=$4
if ! command -v gifsicle >/dev/null; then
  echo "gifsicle is not installed: skipped"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

bash "$top/tools/dev/make-pictures.sh" "$work/pictures" >/dev/null || fail "make-pictures.sh failed"
committed=$(cd "$top/docs/pictures" && ls | sort | paste -sd ' ')
made=$(cd "$work/pictures" && ls | sort | paste -sd ' ')
[ "$made" = "$committed" ] || fail "the script makes [$made], docs/pictures holds [$committed]"
for picture in "$work"/pictures/*.png; do
  name=$(basename "$picture")
  cmp -s "$picture" "$top/docs/pictures/$name" ||
    fail "docs/pictures/$name is not what the script makes: run tools/dev/make-pictures.sh"
done
for movie in "$work"/pictures/*.gif; do
  name=$(basename "$movie")
  read -r _ count _ _ _ size < <("$gif_frames" "$movie")
  read -r _ want_count _ _ _ want_size < <("$gif_frames" "$top/docs/pictures/$name")
  [ "$count $size" = "$want_count $want_size" ] ||
    fail "$name: the script makes $count frames of $size, docs/pictures holds $want_count of $want_size"
  echo "$name: $count frames of $size"
done
echo "docs/pictures is what tools/dev/make-pictures.sh makes"
