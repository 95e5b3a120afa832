#!/usr/bin/env bash
# Measures the optimised saver while it changes plug-ins: hack mode in the root window of a
# private Xvfb display with a private PulseAudio server playing music, changing every few
# seconds among the built plug-ins, for SECONDS; prints the saver's resident size and its
# child processes every 10 seconds, and its counters at the end (the longest gap between
# pictures during changes, the own cost per frame while fading).
#
#   host/saver/measure-shuffle.sh [--size WIDTHxHEIGHT] [--cores LIST] SECONDS [CYCLE] [DISPLAY-NUMBER]
#
# --cores runs the saver and its plug-ins' processes on those processors only (taskset -c).
# Needs a built tree in build/.
set -u
cd "$(dirname "$0")/../.."
usage="usage: host/saver/measure-shuffle.sh [--size WIDTHxHEIGHT] [--cores LIST] SECONDS [CYCLE] [DISPLAY-NUMBER]"
size=1920x1080
cores=""
while [ $# -gt 0 ]; do
  case "$1" in
    --size) size=${2:?$usage}; shift 2 ;;
    --cores) cores=${2:?$usage}; shift 2 ;;
    *) break ;;
  esac
done
[[ $size =~ ^[1-9][0-9]{1,4}x[1-9][0-9]{1,4}$ ]] || { echo "$usage (bad size: $size)" >&2; exit 2; }
seconds=${1:?$usage}
cycle=${2:-4}
number=${3:-94}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/config"
Xvfb ":$number" -screen 0 "${size}x24" -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
eval "$(host/audio/testing/start-test-pulse.sh start "$work/pulse" $$)"
export PULSE_SERVER PULSE_CLIENTCONFIG
export DISPLAY=":$number" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work" KELVARA_SAVER_STATISTICS=1
sleep 1
build/kelvara-render --plugin Grambel --out "$work/music.mp4" >/dev/null 2>&1
ffmpeg -loglevel error -y -i "$work/music.mp4" -vn "$work/music.wav"
(while true; do paplay "$work/music.wav"; done) &
music=$!
echo "screen $size, a change every $cycle s, $seconds s${cores:+, on cores $cores}; load: $(cut -d' ' -f1-3 /proc/loadavg)"
${cores:+taskset -c "$cores"} build/ssKelvara -root --plugin Grambel --cycle "$cycle" 2>"$work/saver.log" &
saver=$!
# The saver's child processes: the plug-ins' (and, for a moment, one being started or freed).
children() { awk -v p=$saver '$4 == p' /proc/[0-9]*/stat 2>/dev/null | wc -l; }
start=$(date +%s)
while [ $(($(date +%s) - start)) -lt "$seconds" ]; do
  left=$((seconds - ($(date +%s) - start)))
  sleep $((left < 10 ? left : 10))
  echo "$(($(date +%s) - start)) s: $(grep VmRSS /proc/$saver/status), children $(children)"
done
kill -TERM $saver
wait $saver
pkill -P $music; kill $music 2>/dev/null
kill $xvfb 2>/dev/null
host/audio/testing/start-test-pulse.sh stop "$work/pulse"
cat "$work/saver.log"
