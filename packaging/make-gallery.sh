#!/usr/bin/env bash
# Makes the pictures of docs/gallery/ and its page, from a built tree and the built-in demo music:
#   - for each plug-in, a moving preview: an animated WebP of 3 s at 12 frames per second,
#     320x180, scaled down from frames drawn at 640x360, at most 128 KiB (the quality is lowered
#     until it fits);
#   - the contact sheet of kelvara-demo (one frame of each plug-in), as a JPEG;
#   - docs/gallery/README.md, which shows each preview with the line of the README's plug-in
#     table that says what the plug-in draws.
#
#   packaging/make-gallery.sh [--out FOLDER] [BUILD-FOLDER [PLUG-IN ...]]
#       BUILD-FOLDER: default build/, as ./scripts/run builds it. PLUG-IN: file names without
#       extension (default: every plug-in of the build). FOLDER: default docs/gallery.
#
# Each plug-in runs from 4 s into the music for 8 s, and its preview is the last 3 s of that:
# the start-up titles some plug-ins show are over by then. Needs ffmpeg with libwebp (Debian's).
set -euo pipefail
usage="usage: packaging/make-gallery.sh [--out FOLDER] [BUILD-FOLDER [PLUG-IN ...]]"
source_root=$(cd "$(dirname "$0")/.." && pwd)
out=$source_root/docs/gallery
if [ "${1:-}" = "--out" ]; then
  out=$(realpath -m "${2:?$usage}")
  shift 2
fi
build=$(realpath -m "${1:-$source_root/build}")
[ $# -eq 0 ] || shift
start_seconds=4
render_seconds=8
preview_seconds=3
preview_fps=12
preview_kib=128  # each preview's share: the gallery stays near 2.5 MiB in the repository
render_fps=30

for program in kelvara-render kelvara-demo; do
  [ -x "$build/$program" ] || { echo "make-gallery: no $build/$program (build first)" >&2; exit 2; }
done
command -v ffmpeg >/dev/null || { echo "make-gallery: ffmpeg is needed" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The plug-in files of the build tree, by name: Brellow.dll, Castavel16.svp, ...
mapfile -t plugins < <(find "$build/Plugins" -type f \( -name '*.svp' -o -name '*.dll' \) \
                         -printf '%f\n' | sort)
[ ${#plugins[@]} -gt 0 ] || { echo "make-gallery: no plug-ins under $build/Plugins" >&2; exit 2; }
if [ $# -gt 0 ]; then
  chosen=()
  for name in "$@"; do
    found=""
    for file in "${plugins[@]}"; do [ "${file%.*}" != "$name" ] || found=$file; done
    [ -n "$found" ] || { echo "make-gallery: no plug-in $name under $build/Plugins" >&2; exit 2; }
    chosen+=("$found")
  done
  plugins=("${chosen[@]}")
fi

mkdir -p "$out"
# A run over every plug-in also drops the previews of plug-ins no longer built.
[ $# -gt 0 ] || rm -f "$out"/*.webp
first_kept=$(( (render_seconds - preview_seconds) * render_fps + 1 ))
for file in "${plugins[@]}"; do
  stem=${file%.*}
  "$build/kelvara-render" --plugin "$stem" --size 640x360 --fps "$render_fps" \
    --start "$start_seconds" --length "$render_seconds" --out "$work/$stem" \
    >"$work/$stem.log" 2>&1 || { cat "$work/$stem.log" >&2; echo "make-gallery: $stem failed" >&2; exit 1; }
  # The best quality that keeps the preview within its share of the budget (busy pictures
  # compress worst); the lowest quality when none does.
  for quality in 50 40 30 20; do
    ffmpeg -loglevel error -nostdin -y -framerate "$render_fps" -start_number "$first_kept" \
      -i "$work/$stem/frame_%05d.png" -vf "fps=$preview_fps,scale=320:180:flags=lanczos" \
      -c:v libwebp_anim -lossless 0 -q:v "$quality" -compression_level 6 -loop 0 "$out/$stem.webp"
    [ "$(stat -c %s "$out/$stem.webp")" -gt $((preview_kib * 1024)) ] || break
  done
  rm -rf "${work:?}/$stem"
  echo "$out/$stem.webp: $(( $(stat -c %s "$out/$stem.webp") / 1024 )) KiB"
done

"$build/kelvara-demo" --out "$work/demo" --seconds 2 >"$work/demo.log" 2>&1 ||
  { cat "$work/demo.log" >&2; echo "make-gallery: kelvara-demo failed" >&2; exit 1; }
ffmpeg -loglevel error -nostdin -y -i "$work/demo/contact-sheet.png" -q:v 4 "$out/contact-sheet.jpg"
echo "$out/contact-sheet.jpg: $(( $(stat -c %s "$out/contact-sheet.jpg") / 1024 )) KiB"

# A plug-in's name and what it draws: its row of the plug-in table in README.md
# (| name | file | what it shows |), as "**name**: text"; the file's stem when it has no row.
caption() {
  awk -F'|' -v file="$1" '
    { f = $3; gsub(/^ +| +$/, "", f) }
    f == file { n = $2; t = $4; gsub(/^ +| +$/, "", n); gsub(/^ +| +$/, "", t); print "**" n "**: " t; found = 1; exit }
    END { if (!found) { sub(/\.[^.]*$/, "", file); print "**" file "**" } }' "$source_root/README.md"
}
{
  echo "# The plug-ins"
  echo
  echo "Three seconds of each plug-in on Kelvara's built-in demo music, all from the same moment"
  echo "of it, drawn at 640x360 and shown at 320x180, 12 frames per second (the saver draws at"
  echo "the screen's size, 30 frames per second). \`packaging/make-gallery.sh\` makes the pictures"
  echo "and this page from a built tree."
  echo
  echo "| | |"
  echo "|---|---|"
  row=""
  for file in "${plugins[@]}"; do
    stem=${file%.*}
    row+="| ![$stem]($stem.webp)<br>$(caption "$file") "
    if [ "$(grep -o '!\[' <<<"$row" | wc -l)" -eq 2 ]; then
      echo "$row|"
      row=""
    fi
  done
  [ -z "$row" ] || echo "$row| |"
  echo
  echo "One frame of each, as \`kelvara-demo\` draws them:"
  echo
  echo "![One frame of each plug-in](contact-sheet.jpg)"
} >"$out/README.md"
echo "$out/README.md: ${#plugins[@]} plug-ins, $(du -ck "$out"/*.webp "$out"/*.jpg | tail -n 1 | cut -f1) KiB of pictures"
