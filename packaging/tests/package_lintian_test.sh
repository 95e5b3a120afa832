#!/bin/sh
# Debian's package checker finds no error and no warning in the package.
#   package_lintian_test.sh PACKAGE_FOLDER VERSION   (PACKAGE_FOLDER made by build_package.sh)
set -eu
deb="$1/kelvara_$2_amd64.deb"
[ -f "$deb" ] || { echo "FAIL: no $deb" >&2; exit 1; }
# lintian warns when run as root (as in CI); that line says nothing about the package.
if ! lintian --fail-on error,warning --suppress-tags-from-file /dev/null "$deb" >"$1/lintian.log" 2>&1; then
  grep -v 'running with root privileges' "$1/lintian.log" >&2
  echo "FAIL: lintian found errors or warnings in $(basename "$deb")" >&2
  exit 1
fi
echo "lintian: no errors or warnings in $(basename "$deb")"
