#!/usr/bin/env bash
# Makes the README's pictures in docs/pictures (or the folder given), headless,
# with no display: the demo as an animated GIF, a search in the finder from the
# title to the listing as a GIF, and PNGs of the finder's loading screen, title,
# main screen and a listing. The programs run at their authentic speed on the
# virtual clock, so the GIFs play at the speed the window shows.
# Usage: bash tools/dev/make-pictures.sh [FOLDER]
# VEXWIN and VEXDEMO name the programs to use; unset, the release build's are
# built and used.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
out=$(mkdir -p "${1:-$top/docs/pictures}" && cd "${1:-$top/docs/pictures}" && pwd)

if [ -z "${VEXWIN:-}" ] || [ -z "${VEXDEMO:-}" ]; then
  bash "$top/tools/dev/install-deps.sh" --with-docs
  (cd "$top" && cmake --preset release >/dev/null &&
    cmake --build --preset release --target vexwin vexdemo -j"$(nproc)" >/dev/null)
  VEXWIN=${VEXWIN:-$top/build/release/finder/vexwin}
  VEXDEMO=${VEXDEMO:-$top/build/release/demo/vexdemo}
fi
command -v gifsicle >/dev/null || { echo "make-pictures: gifsicle is missing" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
headless() {
  env -u VEXA_SPEED -u VEXA_PRINTER -u VEXA_KEYS -u VEXA_SNAPSHOTS -u VEXA_RECORD -u VEXA_CAPTURE \
    VEXA_VIDEO=headless "$@"
}

# The demo, start to end. It ends on a blank text screen (720 x 400), so the
# recording is 720 x 480 with the graphics screen centred: cut to 640 x 480.
(cd "$work" && headless VEXA_RECORD="$work/vexdemo.gif" "$VEXDEMO" >/dev/null)
gifsicle --no-warnings --crop 40,0+640x480 "$work/vexdemo.gif" -o "$out/vexdemo.gif"

# The finder: the loading screen, the title, BOSTON typed at the prompt, the
# listing. The key script ends at the command loop (exit status 2, as it should).
mkdir "$work/finder"
cp "$top/data/lum.dat" "$work/finder/"
status=0
(cd "$work/finder" && headless VEXA_RECORD="$work/finder.gif" VEXA_SNAPSHOTS="$work/shots" \
  VEXA_KEYS='{wait}{wait}{wait}BOSTON{Enter}{wait}' "$VEXWIN" >/dev/null) || status=$?
[ "$status" = 2 ] || { echo "make-pictures: vexwin ended with status $status" >&2; exit 1; }
events=$(for json in "$work"/shots/*.json; do sed -n 's/^{"event": "\([a-z]*\)".*/\1/p' "$json"; done |
  paste -sd ' ')
[ "$events" = "pause pause readline pause waitkeytrap exhausted" ] ||
  { echo "make-pictures: vexwin's waits were: $events" >&2; exit 1; }
cp "$work/shots/0001.png" "$out/vexwin-loading.png"
cp "$work/shots/0002.png" "$out/vexwin-title.png"
cp "$work/shots/0003.png" "$out/vexwin-main.png"
cp "$work/shots/0005.png" "$out/vexwin-listing.png"

# The recording starts on the text screen (720 x 400), so it is 720 x 480 with
# the graphics screen centred: from the title's first frame on, cut to 640 x 480.
# The title's first frame is the first after the loading screen's that covers the
# whole picture (the graphics screen and the black beside it).
title=$(gifsicle --info "$work/finder.gif" | sed -n 's/^  + image #\([0-9]*\) 720x480$/\1/p' |
  sed -n 2p)
[ -n "$title" ] || { echo "make-pictures: no title frame in the finder's recording" >&2; exit 1; }
gifsicle "$work/finder.gif" "#$title-" -o "$work/from-title.gif"
gifsicle --crop 40,0+640x480 "$work/from-title.gif" -o "$out/vexwin-search.gif"

ls -l "$out"
