#!/bin/sh
# Debian's package checker finds no error and no warning in the package and its -dbgsym package.
#   package_lintian_test.sh PACKAGE_FOLDER VERSION DEBUG_PACKAGE
# PACKAGE_FOLDER is made by build_package.sh; DEBUG_PACKAGE is ON when the build has debug
# information, so that cpack makes the -dbgsym package.
set -eu
packages="$1/kelvara_$2_amd64.deb"
[ "$3" != ON ] || packages="$packages $1/kelvara-dbgsym_$2_amd64.ddeb"
failures=0
for package in $packages; do
  name=$(basename "$package")
  if [ ! -f "$package" ]; then
    echo "FAIL: no $package" >&2
    failures=$((failures + 1))
  # lintian warns when run as root (as in CI); that line says nothing about the package.
  elif ! lintian --fail-on error,warning "$package" >"$1/lintian-$name.log" 2>&1; then
    grep -v 'running with root privileges' "$1/lintian-$name.log" >&2
    echo "FAIL: lintian found errors or warnings in $name" >&2
    failures=$((failures + 1))
  else
    echo "lintian: no errors or warnings in $name"
  fi
done
[ "$failures" -eq 0 ]
