#!/bin/sh
# XScreenSaver's own settings program, on a private display, finds the description the package
# installs: with ssKelvara in its programs list it opens the file of its choosing (it makes the
# name itself, from the program's), and the package must hold that very file.
#   xscreensaver_lookup_test.sh PACKAGE_FOLDER
set -eu
root="$1/root"
work=$(mktemp -d)
settings_pid=
display_pid=
cleanup() {
  # The traced processes first: strace ending lets them run on.
  if [ -f "$work/trace" ]; then
    for pid in $(awk '{ print $1 }' "$work/trace" | sort -u); do kill "$pid" 2>/dev/null || true; done
  fi
  [ -z "$settings_pid" ] || kill "$settings_pid" 2>/dev/null || true
  [ -z "$display_pid" ] || kill "$display_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
command -v xscreensaver-settings >/dev/null || fail "xscreensaver-settings is not installed"
command -v strace >/dev/null || fail "strace is not installed"

# The program and the description the package offers: the description names the program.
description=$(ls "$root"/usr/share/xscreensaver/config/*.xml)
program=$(sed -n 's/.*<screensaver name="\([^"]*\)".*/\1/p' "$description")
[ -n "$program" ] || fail "no program named in $description"
[ -x "$root/usr/bin/$program" ] || fail "the description names $program, which the package lacks in /usr/bin"

mkdir -p "$work/home"
printf 'mode:\t\tone\nselected:\t0\nprograms:\t%s --root\n' "$program" >"$work/home/.xscreensaver"
Xvfb -displayfd 3 -nolisten tcp -screen 0 800x600x24 3>"$work/display" >"$work/xvfb.log" 2>&1 &
display_pid=$!
tries=0
until [ -s "$work/display" ]; do
  tries=$((tries + 1))
  [ $tries -lt 300 ] && kill -0 "$display_pid" 2>/dev/null || { cat "$work/xvfb.log" >&2; fail "Xvfb did not start"; }
  sleep 0.1
done

# Every file it tries to open in XScreenSaver's description folder, found or not.
env -u XSCREENSAVER_WINDOW HOME="$work/home" DISPLAY=":$(cat "$work/display")" \
  strace -f -qq -e trace=open,openat -o "$work/trace" xscreensaver-settings >"$work/settings.log" 2>&1 &
settings_pid=$!
tries=0
until grep -q '/xscreensaver/config/[^"]*\.xml"' "$work/trace" 2>/dev/null; do
  tries=$((tries + 1))
  if [ $tries -ge 600 ] || ! kill -0 "$settings_pid" 2>/dev/null; then
    cat "$work/settings.log" >&2
    fail "xscreensaver-settings opened no description in 60 s"
  fi
  sleep 0.1
done
wanted=$(sed -n 's/.*"\(\/[^"]*\/xscreensaver\/config\/[^"]*\.xml\)".*/\1/p' "$work/trace" | sort -u)
[ "$(echo "$wanted" | wc -l)" -eq 1 ] || fail "it looked for several descriptions: $wanted"
[ -f "$root$wanted" ] ||
  fail "xscreensaver-settings looks for $wanted; the package installs $(echo "$description" | sed "s|^$root||")"
echo "xscreensaver-settings looks for $wanted, which the package installs"
