#!/usr/bin/env bash
# Runs the benchmarks and prints their figures as markdown, also written to bench/results.md:
#  - requests per second and latency of corvane's /snap.jpg and /site.html, with wrk, for 20
#    keep-alive connections of one session that corvane has let in;
#  - the same picture served by nginx in the same run, as the yardstick;
#  - one browsing step over 10,000 and 100,000 stored snapshots against a bare listing.
# It builds what it needs in an optimised build folder, starts corvane (from a temporary program
# folder), the substitute update service and nginx on loopback ports, and stops them again.
#
# Settings (environment): BENCH_BUILD_DIR (default build-bench/), BENCH_SECONDS (length of each
# wrk run, default 10), BENCH_ROUNDS (wrk rounds, default 3), BENCH_THREADS (wrk threads,
# default 1).
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
build="${BENCH_BUILD_DIR:-$repo/build-bench}"
seconds="${BENCH_SECONDS:-10}"
rounds="${BENCH_ROUNDS:-3}"
threads="${BENCH_THREADS:-1}"
connections=20
warmup_seconds=2
results="$repo/bench/results.md"

say() { echo "bench: $*" >&2; }
fail() {
    say "$*"
    exit 1
}

# Everything started here is stopped on the way out, whatever happens.
work=$(mktemp -d -t corvane-bench.XXXXXX)
pids=()
stop_pid() {
    local pid=$1
    kill -TERM "$pid" 2>/dev/null || return 0
    for _ in $(seq 100); do
        kill -0 "$pid" 2>/dev/null || return 0
        sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
}
cleanup() {
    for pid in "${pids[@]}"; do stop_pid "$pid"; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Waits up to the given seconds for a command to succeed.
wait_until() {
    local seconds=$1
    shift
    for _ in $(seq $((seconds * 10))); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

scripts/setup.sh
say "building in $build (Release)"
cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    >"$work/configure.log" 2>&1 || {
    tail -n 40 "$work/configure.log" >&2
    fail "configure failed"
}
cmake --build "$build" --target corvane substitute-service capture-simulator browsing_step_bench \
    >"$work/build.log" 2>&1 || {
    tail -n 40 "$work/build.log" >&2
    fail "build failed"
}

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
awk -v load="${load_before%% *}" -v cores="$(nproc)" 'BEGIN { exit !(load > cores / 2) }' &&
    say "load average $load_before on $(nproc) cores: the figures will be noisy"

# --- A temporary installation: captures of site 1, the update service and corvane ---

data="$work/data"
app="$work/app"
mkdir -p "$app" "$data/Logs" "$data/Messages" "$work/home" "$work/run"
chmod 700 "$work/run"
cp -r "$build/bin/." "$app/"
"$build/tools/bin/capture-simulator" --data "$data" --rounds 1 --history 100 --history-step 60 \
    --sites 1 >"$work/capture.log" 2>&1 || fail "the capture simulator failed"
picture="$data/Captures/Web/snapshot_1_now.jpg"
[ -f "$picture" ] || fail "no latest picture in $data"

"$build/tools/bin/substitute-service" --port 0 >"$work/service.out" 2>&1 &
pids+=("$!")
service_url() { grep -o 'http://127\.0\.0\.1:[0-9]*' "$work/service.out" | head -n 1; }
wait_until 10 service_url >/dev/null || fail "the substitute update service did not start"
service=$(service_url)

# Port 0: corvane listens where the system lets it and writes the port to its log.
cat >"$app/Engine.ini" <<INI
[General]
LogPath=$data/Logs/
MonitorIniPath=$data/
CaptureSnapsPath=$data/Captures/Snaps/
CaptureWebPath=$data/Captures/Web/
HTTPServerMessagesPath=$data/Messages/
StartMinimizedTray=0

[HTTP]
HTTPServerPort=0
AuthMode=0

[IPCheck]
IPServer=$service
INI
cat >"$app/Service.ini" <<INI
[Service]
AccountId=bench
CustomerId=bench
CustomerKey=bench-key
WebUser=bench
WebPassword=bench-password

[Admin]
AccessCode=0123456789
INI
(cd "$work" && exec env HOME="$work/home" XDG_DATA_HOME="$work/home" XDG_RUNTIME_DIR="$work/run" \
    QT_QPA_PLATFORM=offscreen "$app/corvane") >"$work/corvane.out" 2>&1 &
corvane_pid=$!
pids+=("$corvane_pid")
log="$data/Logs/Log-Engine.txt"
corvane_port() { grep -o 'listening on port [0-9]*' "$log" 2>/dev/null | tail -n 1 | grep -o '[0-9]*$'; }
wait_until 20 corvane_port >/dev/null || fail "corvane did not start its web server"
port=$(corvane_port)
corvane="http://127.0.0.1:$port"

# At start-up corvane hands its access key to the update service; a first request that shows it
# lets the session in, and the session's cookie then lets in every connection of the run.
access_key() {
    local key
    key=$(curl -sf "$service/_control" | sed -n 's/^accesskey=//p')
    [ -n "$key" ] && echo "$key"
}
wait_until 30 access_key >/dev/null || fail "corvane did not hand an access key to the service"
key=$(access_key)
curl -sf -D "$work/letin.head" -o /dev/null "$corvane/index.html?accesskey=$key&user=bench" ||
    fail "corvane did not answer"
cookie=$(tr -d '\r' <"$work/letin.head" | sed -n 's/^Set-Cookie: *\(IDHTTPSESSIONID=[^;]*\).*$/\1/Ip')
[ -n "$cookie" ] || fail "corvane set no session cookie"
curl -sf -H "Cookie: $cookie" -H "Connection: keep-alive" -D "$work/snap.head" -o "$work/snap.jpg" \
    "$corvane/snap.jpg?index=1" || fail "corvane did not serve /snap.jpg"
cmp -s "$work/snap.jpg" "$picture" || fail "corvane's /snap.jpg is not the latest picture"
grep -qi '^Connection: keep-alive' "$work/snap.head" || fail "corvane did not keep the connection"

# --- nginx with the same picture, keep-alive on, on a free loopback port ---

port_taken() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
nginx_port=""
for _ in $(seq 10); do
    candidate=$((20000 + RANDOM % 40000))
    port_taken "$candidate" && continue
    mkdir -p "$work/nginx"
    # Started by root, nginx's workers would run as nobody, who cannot read the private folder.
    user_line=""
    [ "$(id -u)" -eq 0 ] && user_line="user $(id -un);"
    cat >"$work/nginx/nginx.conf" <<CONF
$user_line
worker_processes auto;
daemon off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log warn;
events { worker_connections 1024; }
http {
    access_log off;
    sendfile on;
    keepalive_timeout 30s;
    # Like corvane, keep each connection for the whole run.
    keepalive_requests 1000000;
    client_body_temp_path $work/nginx/body;
    proxy_temp_path $work/nginx/proxy;
    fastcgi_temp_path $work/nginx/fastcgi;
    uwsgi_temp_path $work/nginx/uwsgi;
    scgi_temp_path $work/nginx/scgi;
    server {
        listen 127.0.0.1:$candidate;
        location = /snap.jpg {
            default_type image/jpeg;
            alias $picture;
        }
    }
}
CONF
    nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" -e "$work/nginx/error.log" &
    nginx_pid=$!
    if wait_until 5 curl -sf -o "$work/nginx.jpg" "http://127.0.0.1:$candidate/snap.jpg"; then
        pids+=("$nginx_pid")
        nginx_port=$candidate
        break
    fi
    stop_pid "$nginx_pid"
done
[ -n "$nginx_port" ] || fail "nginx did not start: $(tail -n 3 "$work/nginx/error.log" 2>/dev/null)"
cmp -s "$work/nginx.jpg" "$picture" || fail "nginx does not serve the latest picture"

# --- wrk runs ---

# CPU clock ticks a server has used so far: the process (all its threads) and its child
# processes (nginx's workers). Per request, they show the server's own cost also when the client
# or the rest of the machine limits the requests per second.
cpu_ticks() {
    local server=$1 total=0 stat pid fields
    for stat in /proc/[0-9]*/stat; do
        pid=${stat#/proc/}
        pid=${pid%/stat}
        fields=$(sed 's/^.*) //' "$stat" 2>/dev/null) || continue
        read -r -a fields <<<"$fields"
        # After the name: state, parent, ...; user and system time are the 12th and 13th.
        if [ "$pid" = "$server" ] || [ "${fields[1]:-}" = "$server" ]; then
            total=$((total + fields[11] + fields[12]))
        fi
    done
    echo "$total"
}

figure() { sed -n "s/.* $2=\([^ ]*\).*/\1/p" <<<"$1"; }

# Runs wrk on a URL served by the process server: a short warm-up, then the measured run, whose
# FIGURES line, with the server's CPU time per request, goes to $work/<name>.figures.
measure() {
    local url=$1 name=$2 server=$3 before after
    say "wrk: $name"
    BENCH_COOKIE="$cookie" wrk -t "$threads" -c "$connections" -d "${warmup_seconds}s" \
        --timeout 5s -s bench/session.lua "$url" >/dev/null
    before=$(cpu_ticks "$server")
    BENCH_COOKIE="$cookie" wrk -t "$threads" -c "$connections" -d "${seconds}s" --timeout 5s \
        -s bench/session.lua "$url" >"$work/wrk-$name.out"
    after=$(cpu_ticks "$server")
    local line
    line=$(grep '^FIGURES ' "$work/wrk-$name.out") || fail "wrk gave no figures for $name"
    awk -v line="$line" -v ticks=$((after - before)) -v hz="$(getconf CLK_TCK)" \
        -v requests="$(figure "$line" requests)" \
        'BEGIN { printf "%s cpu_us=%.1f\n", line, ticks / hz * 1e6 / requests }' \
        >"$work/$name.figures"
}

# Rounds that take turns, each figure from the round with the median requests per second: on a
# shared machine a busy moment then spoils one round, not the comparison.
for round in $(seq "$rounds"); do
    measure "$corvane/snap.jpg?index=1" "corvane-snap-$round" "$corvane_pid"
    measure "http://127.0.0.1:$nginx_port/snap.jpg?index=1" "nginx-snap-$round" "$nginx_pid"
    measure "$corvane/site.html?index=1" "corvane-site-$round" "$corvane_pid"
done
median_round() {
    local file chosen
    chosen=$(for file in "$work/$1"-*.figures; do
        echo "$(figure "$(cat "$file")" rps) $file"
    done | sort -g | sed -n "$(((rounds + 1) / 2))p" | cut -d' ' -f2-)
    cat "$chosen"
}
snap=$(median_round corvane-snap)
yard=$(median_round nginx-snap)
site=$(median_round corvane-site)

# The session must have stayed let in all along, or the figures are of the log-out page.
status=$(curl -sf -H "Cookie: $cookie" "$corvane/request.html" || true)
if [ -z "$status" ] || grep -qi '<html' <<<"$status"; then
    fail "the session was not let in to the end"
fi

for pid in "$corvane_pid" "$nginx_pid"; do stop_pid "$pid"; done

# --- one browsing step ---

say "browsing step (Google Benchmark, about a minute)"
"$build/bench/browsing_step_bench" --benchmark_color=false --benchmark_enable_random_interleaving=true \
    --markdown="$work/steps.md" \
    >"$work/steps.log" 2>&1 || {
    tail -n 20 "$work/steps.log" >&2
    fail "the browsing step benchmark failed"
}

load_after=$(cut -d' ' -f1-3 /proc/loadavg)

# --- the table ---

row() {
    local what=$1 server=$2 line=$3
    awk -v what="$what" -v server="$server" -v rps="$(figure "$line" rps)" \
        -v mean="$(figure "$line" mean_ms)" -v p50="$(figure "$line" p50_ms)" \
        -v p99="$(figure "$line" p99_ms)" -v cpu="$(figure "$line" cpu_us)" \
        -v bytes="$(figure "$line" bytes)" -v requests="$(figure "$line" requests)" \
        -v errors="$(($(figure "$line" socket_errors) + $(figure "$line" status_errors)))" \
        'BEGIN { printf "| %s | %s | %.0f | %.2f ms | %.2f ms | %.2f ms | %.0f µs | %.0f | %d |\n",
                 what, server, rps, mean, p50, p99, cpu, bytes / requests, errors }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
memory=$(awk '/^MemTotal/ { printf "%.0f GiB", $2 / 1048576 }' /proc/meminfo)
system="$(sed -n 's/^PRETTY_NAME="\{0,1\}\([^"]*\)"\{0,1\}$/\1/p' /etc/os-release), kernel $(uname -r)"
versions="wrk $(dpkg-query -W -f='${Version}' wrk 2>/dev/null), nginx $(dpkg-query -W -f='${Version}' nginx 2>/dev/null), Google Benchmark $(dpkg-query -W -f='${Version}' libbenchmark-dev 2>/dev/null)"
picture_kib=$(awk -v b="$(stat -c %s "$picture")" 'BEGIN { printf "%.1f", b / 1024 }')

{
    echo "## Benchmarks"
    echo
    echo "Measured $(date '+%Y-%m-%d %H:%M %Z') with \`bench/run.sh\` on $cpu ($(nproc) cores), $memory memory,"
    echo "$system; $versions; corvane built Release."
    echo "Load average (1, 5, 15 min): $load_before before the run, $load_after after it (its own load included)."
    echo
    echo "### Web server"
    echo
    echo "wrk, $connections keep-alive connections of one session that corvane has let in, $threads thread, on"
    echo "127.0.0.1; $rounds rounds that take turns, each of ${seconds} s after a ${warmup_seconds} s warm-up; each row is the round"
    echo "with the median requests per second. nginx serves the same ${picture_kib} KiB latest picture"
    echo "(\`worker_processes auto\`, \`sendfile on\`, no access log)."
    echo
    echo "| document | server | requests/s | mean latency | median | 99th percentile | server CPU per request | bytes per reply | errors |"
    echo "|---|---|---:|---:|---:|---:|---:|---:|---:|"
    row "\`/snap.jpg\` (latest picture)" corvane "$snap"
    row "the same picture" nginx "$yard"
    row "\`/site.html\` (site page)" corvane "$site"
    echo
    echo "corvane against nginx for the same picture: $(ratio "$(figure "$snap" rps)" "$(figure "$yard" rps)")× the requests per second,"
    echo "$(ratio "$(figure "$snap" p50_ms)" "$(figure "$yard" p50_ms)")× the median latency, $(ratio "$(figure "$snap" p99_ms)" "$(figure "$yard" p99_ms)")× the 99th-percentile latency and"
    echo "$(ratio "$(figure "$snap" cpu_us)" "$(figure "$yard" cpu_us)")× the CPU time per request."
    echo
    echo "### Browsing step"
    echo
    echo "\`FindSnapshot\` in one folder of stored snapshots of one site (empty files): median CPU time"
    echo "(user and system) of 5 interleaved runs; in brackets, the step as a multiple of a bare listing of"
    echo "the same folder (\`readdir\`)."
    echo
    cat "$work/steps.md"
} >"$results"
cat "$results"
say "written to ${results#"$repo"/}"
