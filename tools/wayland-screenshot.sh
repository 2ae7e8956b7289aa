#!/usr/bin/env bash
# The display client as a native Wayland client under weston's headless
# backend, against the simulator with a few calls, and a picture of the
# compositor's output into docs/wayland-board.png (or the path given).
#   tools/wayland-screenshot.sh [build folder] [picture]
# Needs weston and qt6-wayland (make wayland-screenshot installs them).
# WAYLAND_VISIBILITY=0 shows the board in full screen (default 2, a normal
# window with the balloon beside it); WAYLAND_TRACE=1 logs the client's
# Wayland requests into its log.
# Everything else stays in <build>/wayland; its logs say what happened.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=$(cd "${1:-$root/build}" && pwd)
picture=${2:-$root/docs/wayland-board.png}
client=$build/src/app/TESKVistor
server=$build/tools/callserver/callserver
work=$build/wayland

for exe in "$client" "$server"; do
  [ -x "$exe" ] || { echo "wayland-screenshot: $exe is missing; build first" >&2; exit 1; }
done
for tool in weston weston-screenshooter; do
  command -v "$tool" >/dev/null || { echo "wayland-screenshot: no $tool (apt-get install weston)" >&2; exit 1; }
done

. "$here/run-env.sh"
prepare_run_folder "$work"
trap stop_all EXIT

# A compositor of our own: its socket lives in a private runtime folder. The
# screenshot protocol is offered only with --debug.
mkdir -p "$work/runtime" && chmod 700 "$work/runtime"
export XDG_RUNTIME_DIR=$work/runtime
unset DISPLAY
weston --backend=headless-backend.so --use-pixman --width=1280 --height=800 --socket=tesk-wayland \
  --idle-time=0 --debug >"$work/weston.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -S "$XDG_RUNTIME_DIR/tesk-wayland" ] && break; sleep 0.1; done
[ -S "$XDG_RUNTIME_DIR/tesk-wayland" ] || { echo "wayland-screenshot: weston did not start (see $work/weston.log)" >&2; exit 1; }
export WAYLAND_DISPLAY=tesk-wayland QT_QPA_PLATFORM=wayland

# The simulator takes its admin commands from a pipe kept open here.
mkfifo "$work/admin"
exec 7<>"$work/admin"
"$server" --port 0 --listen 127.0.0.1 --admin --seed "$here/callserver/seed-example.txt" \
  --setting "TESK;Visibility;${WAYLAND_VISIBILITY:-2}" --setting "TESK;ShowBalloonInfo;-1" \
  --setting "TESK;ShowWaitingTime;-1" <&7 >"$work/callserver.out" 2>"$work/callserver.log" &
pids+=($!)
port=
for _ in $(seq 100); do
  port=$(sed -n 's/^callserver listening on [0-9.]*:\([0-9][0-9]*\)$/\1/p' "$work/callserver.out")
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || { echo "wayland-screenshot: the simulator did not start" >&2; exit 1; }

# The demo's background picture, when ImageMagick can make one.
if command -v convert >/dev/null; then
  convert -size 1280x800 gradient:'#16324f-#2a6f97' "BMP3:$work/run/TESK_VistorBackground.bmp" 2>/dev/null || true
fi
(cd "$work/run" && WAYLAND_DEBUG=${WAYLAND_TRACE:-0} exec "$client" SERVERNAME=127.0.0.1 "SERVERPORT=$port" AUTOREGISTER=1 NAME=WAYLAND \
  "PLACE=Wayland" CALLLIST=1:0:2:1:3:2) >"$work/client.log" 2>&1 &
pids+=($!)
for _ in $(seq 200); do grep -q 'GETCALLLIST' "$work/callserver.log" 2>/dev/null && break; sleep 0.1; done

{
  echo "call 1 Anna Berg"
  echo "call 2 Rum 3"
  echo "call 3 Rum 7"
} >&7
sleep 1
echo "confirm 2 2 Expeditionen" >&7
# The board repaints, the balloon shows (it stays some seconds).
sleep 3

(cd "$work" && rm -f wayland-screenshot-*.png && weston-screenshooter >"$work/screenshooter.log" 2>&1) \
  || { echo "wayland-screenshot: weston-screenshooter failed (see $work/screenshooter.log)" >&2; exit 1; }
shot=$(ls "$work"/wayland-screenshot-*.png 2>/dev/null | head -n 1)
[ -n "$shot" ] || { echo "wayland-screenshot: no picture was written" >&2; exit 1; }
mkdir -p "$(dirname "$picture")"
cp "$shot" "$picture"
echo "wayland-screenshot: $picture (platform: $(grep -m1 -o 'platform [a-z]*' "$work/client.log" || echo wayland))"
