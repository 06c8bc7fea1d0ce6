#!/usr/bin/env bash
# Builds corvane and runs it on a demo installation under build/demo: its own program folder
# with Engine.ini and Service.ini, and folders for logs, captures and messages.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh

demo="$PWD/build/demo"
data="$demo/data"
port="${CORVANE_DEMO_PORT:-8080}"
mkdir -p "$demo" "$data/Logs" "$data/Captures/Snaps/Thumb" "$data/Captures/Web" "$data/Messages"
cp -r build/bin/. "$demo/"

# The demo's settings are written once; edit them freely between runs.
[ -f "$demo/Engine.ini" ] || cat >"$demo/Engine.ini" <<INI
[General]
LogPath=$data/Logs/
MonitorIniPath=$data/
CaptureSnapsPath=$data/Captures/Snaps/
CaptureWebPath=$data/Captures/Web/
HTTPServerMessagesPath=$data/Messages/
StartMinimizedTray=0

[HTTP]
HTTPServerPort=$port
INI
[ -f "$demo/Service.ini" ] || cat >"$demo/Service.ini" <<INI
[Service]
AccountId=demo-account
CustomerId=demo-customer
CustomerKey=demo-customer-key
WebUser=demo
WebPassword=demo-password

[Admin]
AccessCode=0123456789
INI
[ -f "$data/Monitor.ini" ] || printf '[Site1]\nName=Entrance\n[Site2]\nName=Yard\n[Site3]\nName=Garage\n[Site4]\nName=Office\n' >"$data/Monitor.ini"

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    export QT_QPA_PLATFORM=offscreen
    echo "No display: corvane runs headless."
fi
echo "Corvane runs on $demo (log: $data/Logs/Log-Engine.txt)."
echo "End it with Ctrl+C, or by dropping a file Message-exit.txt holding 'Message=Exit' into $data/Messages/."
tail -n 0 -F "$data/Logs/Log-Engine.txt" 2>/dev/null &
tail_pid=$!
trap 'kill $tail_pid 2>/dev/null || true' EXIT
"$demo/corvane"
