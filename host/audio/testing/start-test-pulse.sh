#!/bin/sh
# Starts and stops a private PulseAudio server for tests: one null output "kelvara_test_sink"
# (its monitor "kelvara_test_sink.monitor" hears whatever is played into it) and one null input
# "kelvara_test_mic" (silence), both the server's defaults. It shares nothing with a desktop's
# sound server: its socket, state and logs live in the folder given.
#
#   start-test-pulse.sh start DIR [OWNER_PID]
#       Creates DIR (must not exist or be empty), starts the server and waits until it answers.
#       Prints the environment a client needs, in shell syntax:
#           eval "$(start-test-pulse.sh start /tmp/pulse-test.1)"
#       then PULSE_SERVER and PULSE_CLIENTCONFIG reach the test server. With OWNER_PID the server
#       is killed when that process ends, so a test that crashes leaves no server behind.
#       Exit status 0 when the server is ready; otherwise its log goes to stderr, status 1.
#   start-test-pulse.sh stop DIR
#       Stops the server started for DIR and removes DIR.
#   start-test-pulse.sh stop-server DIR
#   start-test-pulse.sh start-server DIR
#       Stops the server but keeps DIR; starts it again on the same socket, as the desktop's
#       server restarts after an update or a suspend. Clients must reconnect.
#
# The server's process id is in DIR/server.pid (a test may kill it to see the server vanish),
# its log in DIR/pulse.log. Works as root (as in CI) and as a normal user: the server runs in
# per-user mode with an anonymous unix socket and no shared memory.
set -eu

usage() {
  echo "usage: $0 start DIR [OWNER_PID] | stop DIR | stop-server DIR | start-server DIR" >&2
  exit 2
}

# Running and not a zombie waiting to be reaped (the server's parent, this script, is gone).
alive() {
  [ -r "/proc/$1/status" ] && ! grep -q '^State:[[:space:]]*Z' "/proc/$1/status" 2>/dev/null
}

# Starts the server on DIR/native and waits until it answers; the watcher ends it with OWNER.
launch() {
  socket="$dir/native"
  owner=$(cat "$dir/owner" 2>/dev/null || true)
  env -u DBUS_SESSION_BUS_ADDRESS -u PULSE_SERVER \
    HOME="$dir" XDG_RUNTIME_DIR="$dir/runtime" XDG_CONFIG_HOME="$dir/config" \
    PULSE_RUNTIME_PATH="$dir/runtime" PULSE_STATE_PATH="$dir/state" \
    PULSE_CLIENTCONFIG="$dir/client.conf" \
    pulseaudio -n --daemonize=no --system=no --use-pid-file=no --exit-idle-time=-1 \
      --disable-shm=yes --realtime=no --high-priority=no --log-target=stderr \
      --load="module-null-sink sink_name=kelvara_test_sink sink_properties=device.description=Kelvara-Test-Output" \
      --load="module-null-source source_name=kelvara_test_mic description=Kelvara-Test-Microphone" \
      --load="module-native-protocol-unix auth-anonymous=1 socket=$socket" \
      </dev/null >"$dir/pulse.log" 2>&1 &
  server=$!
  echo "$server" > "$dir/server.pid"

  if [ -n "$owner" ]; then
    (
      while alive "$owner" && alive "$server"; do sleep 1; done
      kill -9 "$server" 2>/dev/null || true
    ) </dev/null >/dev/null 2>&1 &
    echo $! > "$dir/watcher.pid"
  fi

  export PULSE_SERVER="unix:$socket" PULSE_CLIENTCONFIG="$dir/client.conf"
  tries=0
  until pactl info >/dev/null 2>&1; do
    tries=$((tries + 1))
    if ! alive "$server" || [ $tries -ge 100 ]; then
      echo "$0: the test server did not start" >&2
      cat "$dir/pulse.log" >&2
      kill -9 "$server" 2>/dev/null || true
      exit 1
    fi
    sleep 0.1
  done
  pactl set-default-sink kelvara_test_sink
  pactl set-default-source kelvara_test_mic
}

# Ends the watcher and the server of DIR (politely, then for good after 5 s).
end_server() {
  [ -f "$dir/.kelvara-test-pulse" ] || { echo "$0: $dir holds no test server" >&2; exit 1; }
  for name in watcher server; do
    [ -f "$dir/$name.pid" ] || continue
    pid=$(cat "$dir/$name.pid")
    kill "$pid" 2>/dev/null || true
    tries=0
    while alive "$pid" && [ $tries -lt 50 ]; do
      sleep 0.1
      tries=$((tries + 1))
    done
    kill -9 "$pid" 2>/dev/null || true
    rm -f "$dir/$name.pid"
  done
}

[ $# -ge 2 ] || usage
command=$1
dir=$2

case $command in
start)
  owner=${3:-}
  mkdir -p "$dir"
  dir=$(cd "$dir" && pwd)
  if [ -n "$(ls -A "$dir")" ]; then
    echo "$0: $dir is not empty" >&2
    exit 1
  fi
  touch "$dir/.kelvara-test-pulse"
  mkdir -p "$dir/runtime" "$dir/state" "$dir/config"
  printf 'autospawn = no\n' > "$dir/client.conf"
  printf '%s' "${owner}" > "$dir/owner"

  launch
  echo "export PULSE_SERVER='unix:$socket'"
  echo "export PULSE_CLIENTCONFIG='$dir/client.conf'"
  ;;
stop)
  end_server
  rm -rf "$dir"
  ;;
stop-server)
  end_server
  ;;
start-server)
  [ -f "$dir/.kelvara-test-pulse" ] || { echo "$0: $dir holds no test server" >&2; exit 1; }
  dir=$(cd "$dir" && pwd)
  launch
  ;;
*)
  usage
  ;;
esac
