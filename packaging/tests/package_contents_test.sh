#!/bin/sh
# What the package holds: its files and nothing stray, its control fields, stripped programs
# and plug-ins (their debug symbols in the -dbgsym package when the build has them), a manual
# page for every program that covers the program's options, the copyright and changelog Debian
# asks for, and an XScreenSaver menu of exactly the packaged plug-ins.
#   package_contents_test.sh PACKAGE_FOLDER VERSION DEBUG_PACKAGE
# PACKAGE_FOLDER is made by build_package.sh; DEBUG_PACKAGE is ON when the build has debug
# information, so that cpack makes the -dbgsym package.
set -eu
out=$1
version=$2
debug_package=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

deb="$out/kelvara_${version}_amd64.deb"
ddeb="$out/kelvara-dbgsym_${version}_amd64.ddeb"
root="$out/root"
[ -f "$deb" ] || { ls "$out" >&2; echo "FAIL: no $deb" >&2; exit 1; }

dpkg-deb -c "$deb" | awk '{ $1 = $2 = $3 = $4 = $5 = ""; sub(/^ +/, ""); print }' >"$work/files"
for entry in \
  "./usr/lib/kelvara/ssKelvara" \
  "./usr/lib/kelvara/kelvara" \
  "./usr/lib/kelvara/kelvara-render" \
  "./usr/lib/kelvara/Plugins/Sonique Plugins/Grambel.svp" \
  "./usr/lib/kelvara/Plugins/Sonique Plugins/tex.bmp" \
  "./usr/bin/ssKelvara -> ../lib/kelvara/ssKelvara" \
  "./usr/bin/kelvara -> ../lib/kelvara/kelvara" \
  "./usr/bin/kelvara-render -> ../lib/kelvara/kelvara-render" \
  "./usr/share/xscreensaver/config/sskelvara.xml" \
  "./usr/share/applications/kelvara-settings.desktop" \
  "./usr/share/applications/kelvara.desktop" \
  "./usr/share/doc/kelvara/copyright" \
  "./usr/share/doc/kelvara/changelog.gz"; do
  grep -qxF "$entry" "$work/files" || fail "missing in the package: $entry"
done
if grep -v -e '^\./usr/lib/kelvara/' -e '^\./usr/bin/' -e '^\./usr/share/xscreensaver/config/' \
     -e '^\./usr/share/applications/' -e '^\./usr/share/man/man1/' -e '^\./usr/share/doc/kelvara/' \
     -e '^\./$' -e '^\./usr/$' -e '^\./usr/lib/$' -e '^\./usr/share/$' \
     -e '^\./usr/share/xscreensaver/$' -e '^\./usr/share/man/$' -e '^\./usr/share/doc/$' \
     "$work/files" >"$work/stray"; then
  fail "files outside the package's folders: $(cat "$work/stray")"
fi
# Desktop entries only where the desktop looks for them.
if grep '\.desktop$' "$work/files" | grep -v '^\./usr/share/applications/' >"$work/stray"; then
  fail "desktop entries elsewhere: $(cat "$work/stray")"
fi

[ "$(dpkg-deb -f "$deb" Package)" = kelvara ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Architecture)" = amd64 ] || fail "architecture"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libsdl2-2.0-0 libpulse0 libfftw3-single3 libsndfile1 libgtk-3-0 libc6; do
  echo "$depends" | grep -q "$library" || fail "Depends lacks $library: $depends"
done
recommends=$(dpkg-deb -f "$deb" Recommends)
echo "$recommends" | grep -qw ffmpeg || fail "Recommends lacks ffmpeg (videos): '$recommends'"

# Every program and plug-in stripped; with debug information, its debug file, named by its
# build id, in -dbgsym.
if [ "$debug_package" = ON ]; then
  [ -f "$ddeb" ] || fail "no $ddeb"
  dpkg-deb -c "$ddeb" >"$work/debug-files" 2>/dev/null || true
elif [ -e "$ddeb" ]; then
  fail "a -dbgsym package from a build without debug information"
fi
find "$root" -type f -exec sh -c 'head -c 4 "$1" | grep -q "^.ELF"' _ {} \; -print >"$work/elf"
[ -s "$work/elf" ] || fail "no programs or plug-ins found"
while IFS= read -r binary; do
  name=${binary#"$root"}
  if readelf -S "$binary" | grep -q -e ' \.symtab' -e ' \.debug_info'; then
    fail "not stripped: $name"
  fi
  [ "$debug_package" = ON ] || continue
  id=$(readelf -n "$binary" | sed -n 's/.*Build ID: \([0-9a-f]*\).*/\1/p')
  if [ -z "$id" ]; then
    fail "no build id: $name"
  elif ! grep -q "/usr/lib/debug/.build-id/$(echo "$id" | cut -c1-2)/$(echo "$id" | cut -c3-).debug$" \
         "$work/debug-files"; then
    fail "no debug symbols in the -dbgsym package for $name"
  fi
done <"$work/elf"

# A manual page for every program on the PATH; where a program prints its options (--help),
# the page names every one of them.
for program in "$root"/usr/bin/*; do
  name=$(basename "$program")
  page="$root/usr/share/man/man1/$name.1.gz"
  [ -f "$page" ] || { fail "no manual page for $name"; continue; }
  case $name in
    kelvara | kelvara-render | kelvara-bench | kelvara-script | kelvara-calibrate | kelvara-demo) ;;
    *) continue ;;
  esac
  HOME="$work/home" "$program" --help >"$work/help" 2>&1 || fail "$name --help failed"
  gzip -dc "$page" | sed 's/\\-/-/g' >"$work/page"
  for option in $(grep -o -- '--[a-z][a-z-]*' "$work/help" | sort -u); do
    grep -q -- "$option" "$work/page" || fail "the manual page of $name lacks $option"
  done
done

# The copyright file in Debian's machine-readable format, and a changelog whose latest entry
# is this version.
head -n 1 "$root/usr/share/doc/kelvara/copyright" |
  grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "copyright is not in the machine-readable format"
latest=$(gzip -dc "$root/usr/share/doc/kelvara/changelog.gz" | head -n 1)
echo "$latest" | grep -q "^kelvara ($version) " || fail "the changelog's latest entry is not $version: $latest"

# The plug-in menu of the XScreenSaver description offers exactly the packaged plug-ins.
sed -n 's/.*arg-set="--plugin \([^"]*\)".*/\1/p' "$root/usr/share/xscreensaver/config/sskelvara.xml" \
  | sort >"$work/menu"
find "$root/usr/lib/kelvara/Plugins" -type f \( -name '*.svp' -o -name '*.dll' \) \
  -exec basename {} \; | sed 's/\.[^.]*$//' | sort >"$work/plugins"
diff "$work/menu" "$work/plugins" >&2 || fail "the menu differs from the packaged plug-ins"

[ "$failures" -eq 0 ] || exit 1
echo "package $(basename "$deb"): $(wc -l <"$work/files") entries, Depends: $depends"
