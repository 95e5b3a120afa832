#!/bin/sh
# `cmake --install` keeps to the prefix it is given (a user's ~/.local as much as the package's
# /usr): nothing lands outside it, and the links in bin/ lead to programs inside it.
#   install_prefix_test.sh BUILD_FOLDER
set -eu
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
prefix=/kelvara-test-prefix
DESTDIR="$work/dest" cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; fail "cmake --install"; }
if find "$work/dest" \( -type f -o -type l \) | grep -v "^$work/dest$prefix/" >"$work/outside"; then
  fail "installed outside the prefix: $(sed "s|^$work/dest||" "$work/outside")"
fi
links=0
for link in "$work/dest$prefix"/bin/*; do
  target=$(readlink -f "$link")
  case $target in
    "$work/dest$prefix"/lib/kelvara/*) [ -x "$target" ] || fail "$link leads to $target, not a program" ;;
    *) fail "$link leads outside the prefix: $target" ;;
  esac
  links=$((links + 1))
done
[ "$links" -gt 0 ] || fail "no programs in $prefix/bin"
[ -f "$work/dest$prefix/share/applications/kelvara-settings.desktop" ] || fail "no desktop entry in share/"
echo "cmake --install kept to $prefix: $links programs linked in bin/"
