#!/usr/bin/env bash
# Builds everything and runs a whole installation on this machine, under build/demo: the
# substitute update service, the capture simulator writing pictures for four sites, and corvane
# in its own program folder with Engine.ini and Service.ini. Ctrl+C ends all three.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh

demo="$PWD/build/demo"
data="$demo/data"
tools="$PWD/build/tools/bin"
port="${CORVANE_DEMO_PORT:-8080}"
service_port="${CORVANE_DEMO_SERVICE_PORT:-8090}"
mkdir -p "$demo" "$data/Logs" "$data/Messages"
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

[IPCheck]
IPServer=http://127.0.0.1:$service_port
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

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    export QT_QPA_PLATFORM=offscreen
    echo "No display: corvane runs headless."
fi

pids=()
stop_all() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
}
trap stop_all EXIT
trap 'exit 0' INT TERM

# A day of history the first time, then a new picture every 10 seconds.
history=0
[ -d "$data/Captures/Snaps" ] || history=1440
"$tools/capture-simulator" --data "$data" --history "$history" --history-step 60 --interval 10 &
pids+=($!)
"$tools/substitute-service" --port "$service_port" --user visitor:visitor-password \
    --web-address "http://127.0.0.1:$port" >/dev/null &
pids+=($!)

tail -n 0 -F "$data/Logs/Log-Engine.txt" 2>/dev/null &
pids+=($!)
"$demo/corvane" &
corvane=$!
pids+=($corvane)

cat <<TEXT

Corvane runs on $demo (log: $data/Logs/Log-Engine.txt).
Open http://127.0.0.1:$service_port/login in a browser and log in as visitor / visitor-password:
the update service sends you on to corvane with a valid access key.
Local account for double authentication: demo / demo-password.
End everything with Ctrl+C.

TEXT
wait "$corvane"
