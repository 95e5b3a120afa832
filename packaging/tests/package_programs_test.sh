#!/bin/sh
# The packaged programs run from the unpacked package, through their /usr/bin links, with a
# private sound server and the test's own settings: the saver's preview ends at once with
# status 0, the viewer lists every packaged plug-in from the package's own folder, and the
# renderer draws a frame.
#   package_programs_test.sh PACKAGE_FOLDER START_TEST_PULSE
set -eu
root="$1/root"
start_test_pulse=$2
work=$(mktemp -d)
cleanup() {
  "$start_test_pulse" stop "$work/pulse" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
eval "$("$start_test_pulse" start "$work/pulse" $$)"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" XDG_CACHE_HOME="$work/home/cache" \
       XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY

"$root/usr/bin/ssKelvara" /p >"$work/preview.log" 2>&1 || { cat "$work/preview.log" >&2; fail "ssKelvara /p"; }

"$root/usr/bin/kelvara" --list >"$work/list" 2>"$work/list.log" || { cat "$work/list.log" >&2; fail "kelvara --list"; }
cut -f2 "$work/list" | sort >"$work/listed"
find "$root/usr/lib/kelvara/Plugins" -type f \( -name '*.svp' -o -name '*.dll' \) | sort >"$work/packaged"
diff "$work/listed" "$work/packaged" >&2 || fail "kelvara --list differs from the packaged plug-ins"

"$root/usr/bin/kelvara-render" --plugin Grambel --size 64x48 --length 0.1 --out "$work/frames" \
  >"$work/render.log" 2>&1 || { cat "$work/render.log" >&2; fail "kelvara-render"; }
frame=$(find "$work/frames" -name '*.png' | head -n 1)
[ -n "$frame" ] || fail "no frame rendered"
[ "$(head -c 8 "$frame" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "not a PNG"
echo "ssKelvara /p, kelvara --list ($(wc -l <"$work/list") plug-ins) and kelvara-render ran from the package"
