#!/bin/sh
# Starts and stops a private PipeWire with its PulseAudio server, for tests: the same devices and
# the same command line as start-test-pulse.sh, so a test can run against either. One null
# output "kelvara_test_sink" (its monitor "kelvara_test_sink.monitor" hears whatever is played
# into it) and one null input "kelvara_test_mic" (silence), both the defaults. It shares nothing
# with a desktop's sound server: pipewire, wireplumber and pipewire-pulse run with the folder
# given as their home and runtime folder, on a session bus of their own (dbus-daemon without
# service activation, so that the bus starts nothing else).
#
#   start-test-pipewire.sh start DIR [OWNER_PID]
#       Creates DIR (must not exist or be empty), starts the servers and waits until they answer
#       with both devices as defaults. Prints the environment a client needs, in shell syntax:
#           eval "$(start-test-pipewire.sh start /tmp/pipewire-test.1)"
#       With OWNER_PID every process started here is killed when that process ends, so a test
#       that crashes leaves nothing behind.
#       Exit status 0 when ready; 77 when a program is not installed (tests skip); otherwise the
#       logs go to stderr, status 1, and nothing is left running.
#   start-test-pipewire.sh stop DIR
#       Stops everything started for DIR and removes DIR.
#
# DIR/server.pid holds the process id of pipewire-pulse, the server clients talk to (a test may
# kill or stop it); DIR/processes lists every process started, in order; logs are DIR/*.log.
set -eu

usage() {
  echo "usage: $0 start DIR [OWNER_PID] | stop DIR" >&2
  exit 2
}

# Running and not a zombie waiting to be reaped (the server's parent, this script, is gone).
alive() {
  [ -r "/proc/$1/status" ] && ! grep -q '^State:[[:space:]]*Z' "/proc/$1/status" 2>/dev/null
}

# Starts a program in the background in the private environment; its pid goes to $started and
# to DIR/processes.
launch() {
  log=$1
  shift
  env -u PULSE_SERVER -u PIPEWIRE_REMOTE -u DISPLAY -u WAYLAND_DISPLAY \
    HOME="$dir" XDG_RUNTIME_DIR="$dir/runtime" XDG_CONFIG_HOME="$dir/config" \
    XDG_STATE_HOME="$dir/state" XDG_DATA_HOME="$dir/data" \
    DBUS_SESSION_BUS_ADDRESS="unix:path=$dir/bus" \
    "$@" </dev/null >"$dir/$log.log" 2>&1 &
  started=$!
  echo "$started" >> "$dir/processes"
}

all_alive() {
  for pid in $(cat "$dir/processes"); do alive "$pid" || return 1; done
}

# Stops every process of DIR, the last started first, and the watcher.
stop_all() {
  if [ -f "$dir/watcher.pid" ]; then kill -9 "$(cat "$dir/watcher.pid")" 2>/dev/null || true; fi
  [ -f "$dir/processes" ] || return 0
  for pid in $(tac "$dir/processes"); do
    kill "$pid" 2>/dev/null || true
    kill -CONT "$pid" 2>/dev/null || true  # a test may have stopped it
    tries=0
    while alive "$pid" && [ $tries -lt 30 ]; do
      sleep 0.1
      tries=$((tries + 1))
    done
    kill -9 "$pid" 2>/dev/null || true
  done
}

# Waits up to 10 s for a condition; otherwise shows the logs, stops everything and fails.
wait_for() {
  what=$1
  shift
  tries=0
  until "$@" >/dev/null 2>&1; do
    tries=$((tries + 1))
    if [ $tries -ge 100 ] || ! all_alive; then
      echo "$0: the test server did not start ($what)" >&2
      tail -n 20 "$dir"/*.log >&2 || true
      stop_all
      exit 1
    fi
    sleep 0.1
  done
}

# Both test devices listed (one request: each pactl run takes a moment).
has_test_devices() {
  sources=$(pactl list short sources | cut -f2)
  echo "$sources" | grep -qx kelvara_test_mic && echo "$sources" | grep -qx kelvara_test_sink.monitor
}

has_test_defaults() {
  info=$(pactl info)
  echo "$info" | grep -qx "Default Sink: kelvara_test_sink" &&
    echo "$info" | grep -qx "Default Source: kelvara_test_mic"
}

[ $# -ge 2 ] || usage
command=$1
dir=$2

case $command in
start)
  owner=${3:-}
  for program in pipewire wireplumber pipewire-pulse dbus-daemon pactl; do
    if ! command -v "$program" >/dev/null 2>&1; then
      echo "$0: $program is not installed" >&2
      exit 77
    fi
  done
  mkdir -p "$dir"
  dir=$(cd "$dir" && pwd)
  if [ -n "$(ls -A "$dir")" ]; then
    echo "$0: $dir is not empty" >&2
    exit 1
  fi
  touch "$dir/.kelvara-test-pipewire" "$dir/processes"
  mkdir -p "$dir/runtime" "$dir/state" "$dir/config" "$dir/data"
  chmod 700 "$dir/runtime"
  printf 'autospawn = no\n' > "$dir/client.conf"
  # pipewire-pulse listens on $XDG_RUNTIME_DIR/pulse/native, as PulseAudio would.
  socket="$dir/runtime/pulse/native"
  export PULSE_SERVER="unix:$socket" PULSE_CLIENTCONFIG="$dir/client.conf"

  if [ -n "$owner" ]; then
    # Kills every process listed (also those started after it) once the owner has ended.
    (
      while alive "$owner"; do sleep 0.5; done
      for pid in $(tac "$dir/processes"); do kill -9 "$pid" 2>/dev/null || true; done
    ) </dev/null >/dev/null 2>&1 &
    echo $! > "$dir/watcher.pid"
  fi

  cat > "$dir/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=$dir/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
  launch dbus dbus-daemon --nofork --nopidfile --config-file="$dir/bus.conf"
  wait_for "session bus" test -S "$dir/bus"
  launch pipewire pipewire
  wait_for "pipewire" test -S "$dir/runtime/pipewire-0"
  launch wireplumber wireplumber
  launch pipewire-pulse pipewire-pulse
  echo "$started" > "$dir/server.pid"
  wait_for "pipewire-pulse" pactl info
  # module-null-source does not work here: a null sink of the virtual source class is an input.
  # Made first, so that the sources are listed in the same order as PulseAudio's.
  pactl load-module module-null-sink media.class=Audio/Source/Virtual sink_name=kelvara_test_mic \
    channel_map=front-left,front-right \
    sink_properties=device.description=Kelvara-Test-Microphone >/dev/null
  pactl load-module module-null-sink sink_name=kelvara_test_sink \
    sink_properties=device.description=Kelvara-Test-Output >/dev/null
  wait_for "test devices" has_test_devices
  pactl set-default-sink kelvara_test_sink
  pactl set-default-source kelvara_test_mic
  # The session manager makes a chosen default the default a moment later.
  wait_for "defaults" has_test_defaults

  echo "export PULSE_SERVER='unix:$socket'"
  echo "export PULSE_CLIENTCONFIG='$dir/client.conf'"
  ;;
stop)
  [ -f "$dir/.kelvara-test-pipewire" ] || { echo "$0: $dir holds no test server" >&2; exit 1; }
  stop_all
  rm -rf "$dir"
  ;;
*)
  usage
  ;;
esac
