#!/usr/bin/env bash
# Starts the built nimbrel-server on a free port with a fresh data folder and
# prints its memory (VmRSS, and the peak VmHWM from /proc) when idle and after
# bursts of GET /version, with the request rates curl reached. It prints
# figures and asserts nothing.
#
# When the build has the load generator (bin/nimbrel-server-load, built with
# the benchmarks), it also runs it for a few seconds.
#
#   tests/bench/server_idle_rss.sh [build folder, default build-server]
#   REQUESTS=5000 SECONDS_OF_LOAD=10 tests/bench/server_idle_rss.sh build
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build-server}
bin=$build/dist/nimbrel-server
load=$build/bin/nimbrel-server-load
requests=${REQUESTS:-2000}
[ -x "$bin" ] || { echo "no server program at $bin (build it first)" >&2; exit 1; }
command -v curl >/dev/null || { echo "curl is needed" >&2; exit 1; }

# shellcheck source=server_start.sh
. "$root/tests/bench/server_start.sh"
start_server

memory() {
  awk '$1=="VmRSS:" {rss=$2} $1=="VmHWM:" {hwm=$2} END {printf "VmRSS %.1f MiB, VmHWM %.1f MiB", rss/1024, hwm/1024}' \
    "/proc/$pid/status"
}

# Runs curl over $requests URLs; prints requests per second.
burst() {
  local start end
  start=$(date +%s.%N)
  curl -s "$@" "$url/version?n=[1-$requests]" >/dev/null 2>&1
  end=$(date +%s.%N)
  awk -v n="$requests" -v s="$start" -v e="$end" 'BEGIN {printf "%d requests in %.2f s, %.0f req/s", n, e-s, n/(e-s)}'
}

sleep 0.2
echo "server:            $url (pid $pid)"
echo "idle:              $(memory)"
echo "one connection:    $(burst)"
echo "                   $(memory)"
echo "32 connections:    $(burst --parallel --parallel-max 32)"
echo "                   $(memory)"
if [ -x "$load" ]; then
  for connections in 1 64; do
    echo "load, $connections conn: $("$load" "$port" --connections "$connections" --seconds "${SECONDS_OF_LOAD:-5}")"
    echo "                   $(memory)"
  done
fi
if command -v wrk >/dev/null; then
  echo "wrk -t2 -c64 -d5s:"
  wrk -t2 -c64 -d5s "$url/version" | sed -n 's/^/                   /; /Requests\/sec\|Latency/p'
  echo "                   $(memory)"
fi
