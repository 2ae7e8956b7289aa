#!/usr/bin/env bash
# The systemd user unit that runs the display as a kiosk: what it promises
# (a notify service with a 30 s watchdog, restarted always) and that systemd
# itself accepts it. systemd-analyze checks that the program exists, so the
# unit is verified with the built program in place of the installed one.
set -euo pipefail
unit=$1
program=$2
for line in Type=notify WatchdogSec=30 Restart=always NotifyAccess=all ExecStart=/opt/tesk/TESKVistor \
            WorkingDirectory=/opt/tesk WantedBy=graphical-session.target; do
  grep -qx "$line" "$unit" || { echo "FAIL: $unit lacks $line"; exit 1; }
done
command -v systemd-analyze >/dev/null || { echo "SKIP: systemd-analyze is not installed, unit not verified"; exit 77; }

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir -m 700 "$dir/runtime"
sed -e "s#^ExecStart=/opt/tesk/TESKVistor#ExecStart=$program#" \
    -e "s#^WorkingDirectory=/opt/tesk#WorkingDirectory=$(dirname "$program")#" \
    "$unit" >"$dir/tesk-vistor.service"
# Unknown keys and bad values are only warned about: any word from it fails.
out=$(cd "$dir" && XDG_RUNTIME_DIR="$dir/runtime" systemd-analyze verify --user "$dir/tesk-vistor.service" 2>&1) || {
  echo "FAIL: systemd-analyze verify: $out"; exit 1; }
[ -z "$out" ] || { echo "FAIL: systemd-analyze verify says: $out"; exit 1; }
echo "unit verified"
