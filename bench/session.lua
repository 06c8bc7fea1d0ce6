-- wrk script: every request belongs to the one browser session that corvane has let in (its
-- cookie comes in BENCH_COOKIE) and asks for keep-alive, which corvane grants only when asked.
-- Prints one line of figures that bench/run.sh reads.
local cookie = os.getenv("BENCH_COOKIE")
if cookie and cookie ~= "" then
    wrk.headers["Cookie"] = cookie
end
wrk.headers["Connection"] = "keep-alive"

function done(summary, latency, requests)
    local errors = summary.errors
    io.write(string.format(
        "FIGURES requests=%d seconds=%.3f bytes=%d rps=%.1f mean_ms=%.3f p50_ms=%.3f p99_ms=%.3f " ..
        "max_ms=%.3f socket_errors=%d status_errors=%d\n",
        summary.requests, summary.duration / 1e6, summary.bytes,
        summary.requests / (summary.duration / 1e6),
        latency.mean / 1000, latency:percentile(50) / 1000, latency:percentile(99) / 1000,
        latency.max / 1000, errors.connect + errors.read + errors.write + errors.timeout,
        errors.status))
end
