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
. tools/measure-servers.sh
start_measure_servers "$number" "$size"
export KELVARA_SAVER_STATISTICS=1
sleep 1
play_demo_music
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
stop_measure_servers
cat "$work/saver.log"
