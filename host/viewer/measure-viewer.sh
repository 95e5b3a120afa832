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
. tools/measure-servers.sh
start_measure_servers "$number" "$size"
export KELVARA_VIEWER_STATISTICS=1
play_demo_music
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
stop_measure_servers
cat "$work/viewer.out" "$work/viewer.log"
