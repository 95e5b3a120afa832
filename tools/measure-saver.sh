#!/usr/bin/env bash
# Runs the optimised saver on a private Xvfb display (1920x1080) with the demo music playing into
# a private PulseAudio server, for a number of seconds, and prints the saver's render-loop
# counters and its resident size every 10 seconds.
#   tools/measure-saver.sh SECONDS [PLUGIN] [DISPLAY-NUMBER]
# Needs a built tree in build/ (./scripts/run builds it).
set -u
cd "$(dirname "$0")/.."
seconds=${1:?usage: tools/measure-saver.sh SECONDS [PLUGIN] [DISPLAY-NUMBER]}
plugin=${2:-Grambel}
number=${3:-93}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/config/Vantrel/Kelvara"
Xvfb ":$number" -screen 0 1920x1080x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
eval "$(host/audio/testing/start-test-pulse.sh start "$work/pulse" $$)"
export PULSE_SERVER PULSE_CLIENTCONFIG
printf '[Settings]\nActivePlugin=%s\n' "$plugin" >"$work/config/Vantrel/Kelvara/ssKelvara.ini"
build/kelvara-render --plugin Grambel --out "$work/music.mp4" >/dev/null 2>&1
ffmpeg -loglevel error -y -i "$work/music.mp4" -vn "$work/music.wav"
export DISPLAY=":$number" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work" KELVARA_SAVER_STATISTICS=1
(while true; do paplay "$work/music.wav"; done) &
music=$!
xdotool mousemove 100 100
build/ssKelvara /s 2>"$work/saver.log" &
saver=$!
start=$(date +%s)
while [ $(($(date +%s) - start)) -lt "$seconds" ]; do
  sleep 10
  echo "$(($(date +%s) - start)) s: $(grep VmRSS /proc/$saver/status)"
done
xdotool key space
wait $saver
pkill -P $music; kill $music $xvfb 2>/dev/null
host/audio/testing/start-test-pulse.sh stop "$work/pulse"
cat "$work/saver.log"
