#!/usr/bin/env bash
# "start to first list painted": the real program started 10 times on a
# virtual display against the simulator; from the start of the process to
# the board's log line of its first painted call list. Prints the median
# with min and max, in milliseconds.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
runs=${BENCH_STARTS:-10}
client=$build/src/app/TESKVistor
server=$build/tools/callserver/callserver
for exe in "$client" "$server"; do
  [ -x "$exe" ] || { echo "start to first list painted: $exe is missing"; exit 0; }
done

bench=$(mktemp -d "${TMPDIR:-/tmp}/tesk-bench-start.XXXXXX")
. "$here/run-env.sh"
prepare_run_folder "$bench"
trap stop_all EXIT
start_simulator "$server" "$bench" --seed "$here/callserver/seed-example.txt" || exit 0
if [ -z "${DISPLAY:-}" ]; then
  start_virtual_display "$bench" >/dev/null 2>&1 || export QT_QPA_PLATFORM=offscreen
else
  export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-xcb}
fi

now_ms() { date +%s%3N; }
times=()
for i in $(seq "$runs"); do
  rm -rf "$bench/config" "$bench/state" "$bench/run" && mkdir -p "$bench/config" "$bench/state" "$bench/run"
  log=$bench/client-$i.log
  start=$(now_ms)
  (cd "$bench/run" && QT_LOGGING_RULES='tesk.board.debug=true' QT_MESSAGE_PATTERN='%{category}: %{message}' \
    exec "$client" SERVERNAME=127.0.0.1 "SERVERPORT=$port" AUTOREGISTER=1 "NAME=BENCH$i" CALLLIST=1:0:2:1) \
    >"$log" 2>&1 &
  pid=$!
  painted=
  for _ in $(seq 600); do
    if grep -q 'call list painted: 1 ' "$log"; then painted=$(now_ms); break; fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.01
  done
  kill -TERM "$pid" 2>/dev/null
  for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  [ -n "$painted" ] && times+=($((painted - start)))
done

if [ ${#times[@]} -eq 0 ]; then
  echo "start to first list painted: no list painted in $runs starts (see $bench)"
  exit 0
fi
sorted=($(printf '%s\n' "${times[@]}" | sort -n))
n=${#sorted[@]}
median=${sorted[$((n / 2))]}
[ $((n % 2)) -eq 0 ] && median=$(((sorted[n / 2 - 1] + sorted[n / 2]) / 2))
echo "start to first list painted: median ${median} ms, min ${sorted[0]} ms, max ${sorted[n - 1]} ms ($n of $runs starts)"
rm -rf "$bench"
