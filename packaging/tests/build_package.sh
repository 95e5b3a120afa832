#!/bin/sh
# Builds the Debian package of a build folder once for the package tests, and unpacks it.
#   build_package.sh BUILD_FOLDER OUT_FOLDER
# OUT_FOLDER then holds the .deb and the -dbgsym .ddeb, cpack.log, and root/ with the .deb's
# files as dpkg would install them.
set -eu
build=$1
out=$2
rm -rf "$out"
mkdir -p "$out"
if ! cpack -G DEB -B "$out/cpack" --config "$build/CPackConfig.cmake" >"$out/cpack.log" 2>&1; then
  cat "$out/cpack.log" >&2
  echo "FAIL: cpack did not build the package" >&2
  exit 1
fi
mv "$out"/cpack/*.deb "$out"/cpack/*.ddeb "$out"/ 2>/dev/null || true
rm -rf "$out/cpack"  # cpack's staging copies of every file
set -- "$out"/*.deb
[ -f "$1" ] || { cat "$out/cpack.log" >&2; echo "FAIL: cpack made no .deb" >&2; exit 1; }
dpkg-deb -x "$1" "$out/root"
echo "built $(basename "$1") ($(du -k "$1" | cut -f1) KiB)"
