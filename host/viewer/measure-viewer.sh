#!/usr/bin/env bash
# Runs the optimised viewer on a private Xvfb display with the demo music playing into a private
# PulseAudio server, presses Right every 3 seconds, and prints the viewer's statistics: its own
# cost per frame and how long after a switch key the window answered and the new plug-in drew.
#   host/viewer/measure-viewer.sh [--no-switch] SECONDS [SIZE] [PLUGIN] [DISPLAY-NUMBER]
# SIZE is the window and screen size (default 1920x1080). --no-switch presses no key: one
# plug-in draws all along, its name shown only for the first 2 seconds (while a text is shown,
# each picture is copied to draw the text over it; otherwise the X server reads it from the
# plug-in's memory). Needs a built tree in build/.
set -u
cd "$(dirname "$0")/../.."
usage="usage: host/viewer/measure-viewer.sh [--no-switch] SECONDS [SIZE] [PLUGIN] [DISPLAY-NUMBER]"
switch=yes
if [ "${1:-}" = "--no-switch" ]; then
  switch=no
  shift
fi
seconds=${1:?$usage}
size=${2:-1920x1080}
plugin=${3:-Grambel}
number=${4:-94}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
Xvfb ":$number" -screen 0 "${size}x24" -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
eval "$(host/audio/testing/start-test-pulse.sh start "$work/pulse" $$)"
export PULSE_SERVER PULSE_CLIENTCONFIG
build/kelvara-render --plugin Grambel --out "$work/music.mp4" >/dev/null 2>&1
ffmpeg -loglevel error -y -i "$work/music.mp4" -vn "$work/music.wav"
export DISPLAY=":$number" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work" KELVARA_VIEWER_STATISTICS=1
(while true; do paplay "$work/music.wav"; done) &
music=$!
build/kelvara --plugin "$plugin" --size "$size" >"$work/viewer.out" 2>"$work/viewer.log" &
viewer=$!
sleep 3
window=$(xdotool search --name '^Kelvara$' | head -1)
start=$(date +%s)
while [ $(($(date +%s) - start)) -lt "$seconds" ]; do
  sleep 3
  [ "$switch" = yes ] && xdotool key --window "$window" Right
done
sleep 3
xdotool key --window "$window" q 2>/dev/null
wait $viewer
pkill -P $music; kill $music $xvfb 2>/dev/null
host/audio/testing/start-test-pulse.sh stop "$work/pulse"
cat "$work/viewer.out" "$work/viewer.log"
