#!/usr/bin/env bash
# Measures the optimised saver on a private Xvfb display (1920x1080 unless --size says otherwise)
# with a private PulseAudio server.
#
#   tools/measure-saver.sh [--size WIDTHxHEIGHT] SECONDS [PLUGIN] [DISPLAY-NUMBER]
#       Plays the demo music for SECONDS, prints the saver's resident size every 10 seconds and
#       its render-loop counters at the end, and the display server's processor time (the copy
#       to its screen happens there).
#   tools/measure-saver.sh [--size WIDTHxHEIGHT] --start-up RUNS [PLUGIN] [DISPLAY-NUMBER]
#       Starts the saver RUNS times with each of two settings files: as "Save And Close" writes
#       it (display name and file of the plug-in) and as older versions wrote it (display name
#       only). Each run ends at the first frame; prints, per run and as medians, the time from
#       program start to the first frame and the part of it from the saver window's first
#       activation (its start sequence: settings, capture, plug-in, first tick).
#
# PLUGIN is a display name (default Grambel). Needs a built tree in build/ (./scripts/run builds
# it). $KELVARA_SAVER_PROGRAM names another program to measure (default build/ssKelvara); it
# finds its plug-ins in the Plugins/ folder beside it.
set -u
cd "$(dirname "$0")/.."
usage="usage: tools/measure-saver.sh [--size WIDTHxHEIGHT] [--start-up RUNS | SECONDS] [PLUGIN] [DISPLAY-NUMBER]"
size=1920x1080
if [ "${1:-}" = "--size" ]; then
  size=${2:?$usage}
  shift 2
fi
if ! [[ $size =~ ^[1-9][0-9]{1,4}x[1-9][0-9]{1,4}$ ]]; then
  echo "$usage (bad size: $size)" >&2
  exit 2
fi
mode=loop
if [ "${1:-}" = "--start-up" ]; then
  mode=start-up
  shift
fi
count=${1:?$usage}
plugin=${2:-Grambel}
number=${3:-93}
program=${KELVARA_SAVER_PROGRAM:-build/ssKelvara}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. tools/measure-servers.sh
start_measure_servers "$number" "$size"
settings="$work/config/Vantrel/Kelvara/ssKelvara.ini"
mkdir -p "$(dirname "$settings")"
export KELVARA_SAVER_STATISTICS=1
sleep 1
xdotool mousemove 100 100

# One saver start until its first frame (at most 60 s); prints the milliseconds from program
# start to the first frame and those of the start sequence, or "failed failed".
start_once() {
  "$program" /s 2>"$work/saver.log" &
  local saver=$! waited=0
  until grep -q "first frame" "$work/saver.log" || [ $waited -ge 600 ]; do
    sleep 0.1
    waited=$((waited + 1))
  done
  xdotool key space
  wait $saver
  sed -n 's/.*first frame \([0-9.]*\) ms after program start (start sequence from \([0-9.]*\) ms.*/\1 \2/p' \
    "$work/saver.log" | awk '{ printf "%.1f %.1f\n", $1, $1 - $2 }' | grep . || echo failed failed
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

if [ "$mode" = start-up ]; then
  # The file "Save And Close" stores for the plug-in: the first in scan order with that name;
  # here the build tree's file named after the plug-in.
  file=$(find "$PWD/build/Plugins" -type f -iname "$plugin.*" | head -n 1)
  echo "plug-in: $plugin ($file); $(find build/Plugins -type f \( -name '*.svp' -o -name '*.dll' \) | wc -l) plug-in files in build/Plugins"
  for variant in saved older; do
    printf '[Settings]\nActivePlugin=%s\n' "$plugin" >"$settings"
    [ "$variant" = saved ] && printf 'ActivePluginFile=%s\n' "$file" >>"$settings"
    : >"$work/times"
    for ((run = 0; run < count; run++)); do start_once >>"$work/times"; done
    echo "settings $variant: first frame after program start, ms: $(cut -d' ' -f1 "$work/times" | tr '\n' ' ')" \
         "median $(cut -d' ' -f1 "$work/times" | grep -v failed | median)"
    echo "settings $variant: start sequence, ms: $(cut -d' ' -f2 "$work/times" | tr '\n' ' ')" \
         "median $(cut -d' ' -f2 "$work/times" | grep -v failed | median)"
  done
  stop_measure_servers
  exit 0
fi

printf '[Settings]\nActivePlugin=%s\n' "$plugin" >"$settings"
play_demo_music
echo "screen $size, $plugin, $count s"
# Processor time of the display server (clock ticks of user + system time).
server_ticks() { awk '{ print $14 + $15 }' "/proc/$measure_xvfb/stat"; }
server_before=$(server_ticks)
"$program" /s 2>"$work/saver.log" &
saver=$!
start=$(date +%s)
while [ $(($(date +%s) - start)) -lt "$count" ]; do
  sleep $((count < 10 ? count : 10))
  echo "$(($(date +%s) - start)) s: $(grep VmRSS /proc/$saver/status)"
done
xdotool key space
wait $saver
server_ms=$(( ($(server_ticks) - server_before) * 1000 / $(getconf CLK_TCK) ))
stop_measure_servers
cat "$work/saver.log"
frames=$(sed -n 's/.*frames \([0-9]*\),.*/\1/p' "$work/saver.log")
if [ -n "$frames" ] && [ "$frames" -gt 0 ]; then
  awk -v ms="$server_ms" -v f="$frames" \
    'BEGIN { printf "Xvfb cpu %d ms, %.2f ms per frame\n", ms, ms / f }'
fi
