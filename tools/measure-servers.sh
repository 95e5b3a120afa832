# Sourced by the measuring scripts (tools/measure-saver.sh, host/saver/measure-shuffle.sh,
# host/viewer/measure-viewer.sh), from the top of the tree, with $work a temporary folder:
#   start_measure_servers NUMBER SIZE   a private Xvfb display :NUMBER of SIZE (WIDTHxHEIGHT) and
#                                       a private PulseAudio server, both exported to the programs
#                                       started after it (DISPLAY, PULSE_*, XDG_* under $work)
#   play_demo_music                     the demo music played into that server over and over
#   stop_measure_servers                ends the music, the display and the sound server
# Needs a built tree in build/.

start_measure_servers() {
  Xvfb ":$1" -screen 0 "${2}x24" -nolisten tcp >"$work/xvfb.log" 2>&1 &
  measure_xvfb=$!
  eval "$(host/audio/testing/start-test-pulse.sh start "$work/pulse" $$)"
  export PULSE_SERVER PULSE_CLIENTCONFIG
  mkdir -p "$work/config"
  export DISPLAY=":$1" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work"
}

play_demo_music() {
  build/kelvara-render --plugin Grambel --out "$work/music.mp4" >/dev/null 2>&1
  ffmpeg -loglevel error -y -i "$work/music.mp4" -vn "$work/music.wav"
  (while true; do paplay "$work/music.wav"; done) &
  measure_music=$!
}

stop_measure_servers() {
  if [ -n "${measure_music:-}" ]; then
    pkill -P "$measure_music"
    kill "$measure_music" 2>/dev/null
  fi
  kill "$measure_xvfb" 2>/dev/null
  host/audio/testing/start-test-pulse.sh stop "$work/pulse"
}
