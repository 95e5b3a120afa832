#!/bin/sh
# The Debian package built from a build folder: its name, its files, its dependencies, and the
# packaged kelvara-render drawing a frame from an unpacked copy.
#   package_test.sh BUILD_FOLDER VERSION
set -eu
build=$1
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# zstd: the fastest of the package's compressions, so that the test stays short.
if ! cpack -G DEB -D CPACK_DEBIAN_COMPRESSION_TYPE=zstd -B "$work/out" \
     --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  fail "cpack did not build the package"
fi
deb="$work/out/kelvara_${version}_amd64.deb"
[ -f "$deb" ] || { ls "$work/out" >&2; fail "no $deb"; }

dpkg-deb -c "$deb" | awk '{ $1 = $2 = $3 = $4 = $5 = ""; sub(/^ +/, ""); print }' >"$work/files"
for entry in \
  "./usr/lib/kelvara/ssKelvara" \
  "./usr/lib/kelvara/kelvara-render" \
  "./usr/lib/kelvara/Plugins/Sonique Plugins/Grambel.svp" \
  "./usr/bin/ssKelvara -> ../lib/kelvara/ssKelvara" \
  "./usr/bin/kelvara-render -> ../lib/kelvara/kelvara-render" \
  "./usr/share/xscreensaver/config/ssKelvara.xml" \
  "./usr/share/applications/kelvara-settings.desktop" \
  "./usr/share/applications/kelvara.desktop" \
  "./usr/bin/kelvara -> ../lib/kelvara/kelvara"; do
  grep -qxF "$entry" "$work/files" || { cat "$work/files" >&2; fail "missing in the package: $entry"; }
done
if grep -v -e '^\./usr/lib/kelvara/' -e '^\./usr/bin/' -e '^\./usr/share/xscreensaver/config/' \
     -e '^\./usr/share/applications/' -e '^\./$' -e '^\./usr/$' -e '^\./usr/lib/$' \
     -e '^\./usr/share/$' -e '^\./usr/share/xscreensaver/$' "$work/files" >"$work/stray"; then
  cat "$work/stray" >&2
  fail "files outside the package's folders"
fi

[ "$(dpkg-deb -f "$deb" Package)" = kelvara ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Architecture)" = amd64 ] || fail "architecture"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libsdl2-2.0-0 libpulse0 libfftw3-single3 libsndfile1 libgtk-3-0 libc6; do
  echo "$depends" | grep -q "$library" || fail "Depends lacks $library: $depends"
done

# The plug-in menu of the XScreenSaver description offers exactly the packaged plug-ins.
dpkg-deb -x "$deb" "$work/root"
sed -n 's/.*arg-set="--plugin \([^"]*\)".*/\1/p' "$work/root/usr/share/xscreensaver/config/ssKelvara.xml" \
  | sort >"$work/menu"
find "$work/root/usr/lib/kelvara/Plugins" -type f \( -name '*.svp' -o -name '*.dll' \) \
  -exec basename {} \; | sed 's/\.[^.]*$//' | sort >"$work/plugins"
diff "$work/menu" "$work/plugins" >&2 || fail "the menu differs from the packaged plug-ins"

# The packaged renderer, through its /usr/bin link, finds the packaged plug-ins.
HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" \
  "$work/root/usr/bin/kelvara-render" --plugin Grambel --size 64x48 --length 0.1 \
  --out "$work/frames" >"$work/render.log" 2>&1 || { cat "$work/render.log" >&2; fail "kelvara-render"; }
frame=$(find "$work/frames" -name '*.png' | head -n 1)
[ -n "$frame" ] || fail "no frame rendered"
[ "$(head -c 8 "$frame" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "not a PNG"
echo "package $(basename "$deb"): $(wc -l <"$work/files") entries, Depends: $depends"
