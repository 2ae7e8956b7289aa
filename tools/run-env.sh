# Shared by demo.sh and soak.sh (sourced): a folder of their own for the
# client's settings, the simulator on a free loopback port, a virtual
# display, a private sound server, and stopping everything they started.

pids=()
sound_runtime=
sound_keeper=

# prepare_run_folder DIR: a fresh folder; the client's settings, data and
# temporary files stay inside it, so a real installation is never touched.
prepare_run_folder() {
  rm -rf "$1"
  mkdir -p "$1/config" "$1/xdg" "$1/data" "$1/state" "$1/tmp" "$1/run"
  export XDG_CONFIG_HOME=$1/config XDG_CONFIG_DIRS=$1/xdg XDG_DATA_HOME=$1/data XDG_STATE_HOME=$1/state TMPDIR=$1/tmp
}

# Ends the started processes, the last started first: the client ends like
# at a log-off and stores its position.
stop_all() {
  trap - EXIT INT TERM
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill -TERM "${pids[i]}" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "${pids[i]}" 2>/dev/null || break; sleep 0.1; done
    # Only one still there: an id that has gone may be another process's.
    if kill -0 "${pids[i]}" 2>/dev/null; then kill -KILL "${pids[i]}" 2>/dev/null || true; fi
  done
  stop_sound_keeper
  wait 2>/dev/null || true
  pids=()
  stop_private_sound
}

# start_simulator SERVER FOLDER ARGS...: sets `port`; its log is FOLDER/callserver.log.
start_simulator() {
  local server=$1 folder=$2
  shift 2
  "$server" --port 0 --listen 127.0.0.1 "$@" >"$folder/callserver.out" 2>"$folder/callserver.log" &
  pids+=($!)
  port=
  for _ in $(seq 100); do
    port=$(sed -n 's/^callserver listening on [0-9.]*:\([0-9][0-9]*\)$/\1/p' "$folder/callserver.out")
    [ -n "$port" ] && break
    kill -0 "${pids[-1]}" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$port" ] || { echo "the simulator did not start (see $folder/callserver.log)" >&2; return 1; }
}

# start_virtual_display FOLDER: an Xvfb of 1280x800; exports DISPLAY.
start_virtual_display() {
  command -v Xvfb >/dev/null || { echo "no Xvfb (apt-get install xvfb)" >&2; return 1; }
  Xvfb -displayfd 5 -screen 0 1280x800x24 -nolisten tcp 5>"$1/display.txt" 2>"$1/xvfb.log" &
  pids+=($!)
  for _ in $(seq 100); do [ -s "$1/display.txt" ] && break; sleep 0.1; done
  [ -s "$1/display.txt" ] || { echo "Xvfb did not start (see $1/xvfb.log)" >&2; return 1; }
  export DISPLAY=":$(tr -d '[:space:]' <"$1/display.txt")" QT_QPA_PLATFORM=xcb
  unset WAYLAND_DISPLAY
}

# start_private_sound FOLDER: a PulseAudio server of our own with one null
# sink, for the processes started after it only (exports XDG_RUNTIME_DIR and
# PULSE_SERVER). Its log is FOLDER/pulseaudio.log. Its runtime folder (mode
# 0700, under /tmp: socket paths have a short limit) also holds the
# speech-dispatcher the client spawns. Without a sound server
# speech-dispatcher cannot open its output and never finishes a text.
# The server ends once it has had no client for 10 s; a keeper client holds
# it while this shell lives and is killed with it, so a killed demo leaves
# no server behind.
start_private_sound() {
  command -v pulseaudio >/dev/null && command -v pactl >/dev/null \
    || { echo "no pulseaudio (apt-get install pulseaudio pulseaudio-utils)" >&2; return 1; }
  mkdir -p "$1"
  sound_runtime=$(mktemp -d /tmp/tesk-sound.XXXXXX) || return 1
  # -n: no default configuration (no hardware, no suspend when idle); the
  # socket is private to the folder, so anonymous access is safe.
  XDG_RUNTIME_DIR=$sound_runtime XDG_CONFIG_HOME=$1/config HOME=$1 PULSE_SERVER= \
    pulseaudio -n --daemonize=yes --exit-idle-time=10 --disallow-exit --use-pid-file=yes \
      --log-target="file:$1/pulseaudio.log" \
      -L "module-null-sink sink_name=nullsink" -L "module-native-protocol-unix auth-anonymous=1" \
    || { echo "pulseaudio did not start (see $1/pulseaudio.log)" >&2; return 1; }
  export XDG_RUNTIME_DIR=$sound_runtime PULSE_SERVER=unix:$sound_runtime/pulse/native
  setpriv --pdeathsig KILL -- pactl subscribe >/dev/null 2>&1 &
  sound_keeper=$!
  # The desktop's session bus, if any, would lead speech to the desktop's
  # own speech-dispatcher.
  unset DBUS_SESSION_BUS_ADDRESS
  pactl set-default-sink nullsink >/dev/null || { echo "pactl could not choose the null sink" >&2; return 1; }
}

# The keeper holds the sound server only while the script runs; `wait`
# would wait for it forever.
stop_sound_keeper() {
  [ -n "$sound_keeper" ] || return 0
  kill -KILL "$sound_keeper" 2>/dev/null || true
  wait "$sound_keeper" 2>/dev/null || true
  sound_keeper=
}

# Ends the private sound server and the speech-dispatcher spawned under it,
# each by the pid its own pid file names.
stop_private_sound() {
  [ -n "$sound_runtime" ] || return 0
  local file pid
  stop_sound_keeper
  for file in "$sound_runtime/speech-dispatcher/pid/speech-dispatcher.pid" "$sound_runtime/pulse/pid"; do
    pid=$(tr -dc '0-9' <"$file" 2>/dev/null) || continue
    [ -n "$pid" ] && kill -TERM "$pid" 2>/dev/null || true
  done
  # Both are gone within moments; their sockets go with the folder.
  for _ in $(seq 20); do [ -e "$sound_runtime/pulse/pid" ] || break; sleep 0.1; done
  rm -rf "$sound_runtime"
  sound_runtime=
}

# A sound server answers for the processes started from here.
sound_server_answers() {
  command -v pactl >/dev/null && pactl info >/dev/null 2>&1
}
