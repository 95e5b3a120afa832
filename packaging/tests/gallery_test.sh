#!/bin/sh
# The gallery: make-gallery.sh draws an animated preview of a plug-in (3 s at 12 frames per
# second, 320x180), the contact sheet and a page that shows them with the README's words for
# the plug-in; and the gallery in the repository has a preview of every plug-in built, which
# its page and the README's opening show.
#   gallery_test.sh SOURCE_FOLDER BUILD_FOLDER
set -eu
source_root=$1
build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
# Bytes OFFSET.. of a file as one little-endian number of COUNT bytes.
little_endian() {
  od -An -tu1 -j "$2" -N "$3" "$1" | awk '{ for (i = NF; i >= 1; --i) n = n * 256 + $i } END { print n }'
}

"$source_root/packaging/make-gallery.sh" --out "$work/gallery" "$build" Grambel >"$work/make.log" 2>&1 ||
  { cat "$work/make.log" >&2; echo "FAIL: make-gallery.sh" >&2; exit 1; }
preview="$work/gallery/Grambel.webp"
if [ ! -f "$preview" ]; then
  fail "no Grambel.webp"
else
  # An extended WebP (RIFF, WEBP, VP8X) with the animation flag; canvas sizes are stored less one.
  [ "$(head -c 4 "$preview")$(dd if="$preview" bs=1 skip=8 count=8 2>/dev/null)" = RIFFWEBPVP8X ] ||
    fail "Grambel.webp is not an extended WebP"
  [ $(( $(little_endian "$preview" 20 1) & 2 )) -eq 2 ] || fail "Grambel.webp is not animated"
  size="$(( $(little_endian "$preview" 24 3) + 1 ))x$(( $(little_endian "$preview" 27 3) + 1 ))"
  [ "$size" = 320x180 ] || fail "Grambel.webp is $size, not 320x180"
  frames=$(grep -a -o ANMF "$preview" | wc -l)
  [ "$frames" -eq 36 ] || fail "Grambel.webp has $frames frames, not 36"
fi
[ "$(od -An -tx1 -N 3 "$work/gallery/contact-sheet.jpg" | tr -d ' \n')" = ffd8ff ] ||
  fail "no JPEG contact sheet"
page="$work/gallery/README.md"
grep -qF '![Grambel](Grambel.webp)<br>**Grambel**: ten thousand points' "$page" ||
  fail "the page lacks Grambel's preview with the README's words: $(cat "$page")"
grep -qF '(contact-sheet.jpg)' "$page" || fail "the page lacks the contact sheet"
[ "$(grep -o '\.webp)' "$page" | wc -l)" -eq 1 ] || fail "the page shows other plug-ins than the one asked for"

# The repository's gallery: a preview of every plug-in built, each on the page.
for plugin in $(find "$build/Plugins" -type f \( -name '*.svp' -o -name '*.dll' \) -exec basename {} \;); do
  stem=${plugin%.*}
  [ -s "$source_root/docs/gallery/$stem.webp" ] || fail "docs/gallery has no preview of $stem"
  grep -qF "]($stem.webp)" "$source_root/docs/gallery/README.md" || fail "docs/gallery/README.md lacks $stem"
done
for link in docs/gallery/contact-sheet.jpg docs/gallery/README.md; do
  grep -qF "]($link)" "$source_root/README.md" || fail "README.md does not link $link"
  [ -s "$source_root/$link" ] || fail "no $link"
done
[ "$failures" -eq 0 ] || exit 1
echo "make-gallery.sh drew Grambel's preview (36 frames, 320x180), the sheet and the page"
