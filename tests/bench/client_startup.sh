#!/usr/bin/env bash
# Benchmark (prints figures, asserts nothing): time from process start to the
# client's first drawn frame, and the client's peak memory while the splash
# is on screen. Runs the built host N times (default 7) on the offscreen
# platform and, when Xvfb is present, on a real X server.
#   tests/bench/client_startup.sh [build-dir] [runs]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${1:-$root/build}
runs=${2:-7}
host="$build/dist/Zelvan-Nimbrel-Scheduler"
[ -x "$host" ] || { echo "build first: $host is missing" >&2; exit 1; }

median() { sort -n | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }

measure() { # $1 = platform label; the rest: a wrapper command (may be empty)
  local label=$1; shift
  local walls=() internals=() rss=()
  for _ in $(seq 1 "$runs"); do
    local tmp; tmp=$(mktemp -d)
    local log="$tmp/log"
    local start; start=$(date +%s%N)
    XDG_RUNTIME_DIR="$tmp" XDG_CONFIG_HOME="$tmp" NIMBREL_SERVER_URL=http://127.0.0.1:9 \
      "$@" "$host" 2>"$log" &
    local pid=$!
    local wall=""
    for _ in $(seq 1 2000); do
      if grep -q "First frame drawn" "$log" 2>/dev/null; then wall=$(( ($(date +%s%N) - start) / 1000000 )); break; fi
      sleep 0.005
    done
    sleep 1 # the splash is on screen
    local hostpid; hostpid=$(pgrep -n -f "^$host" || echo "$pid")
    rss+=("$(awk '/VmHWM/ {print $2}' "/proc/$hostpid/status" 2>/dev/null || echo 0)")
    kill -TERM "$hostpid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    walls+=("${wall:-0}")
    internals+=("$(sed -n 's/.*First frame drawn \([0-9]*\) ms.*/\1/p' "$log" | head -n1)")
    rm -rf "$tmp"
  done
  printf '%-10s first frame, measured outside: median %s ms (runs: %s)\n' "$label" \
    "$(printf '%s\n' "${walls[@]}" | median)" "${walls[*]}"
  printf '%-10s first frame, from main():      median %s ms\n' "$label" "$(printf '%s\n' "${internals[@]}" | median)"
  printf '%-10s peak RSS at the splash:        median %s MiB\n' "$label" \
    "$(printf '%s\n' "${rss[@]}" | median | awk '{printf "%.1f", $1/1024}')"
}

QT_QPA_PLATFORM=offscreen measure offscreen env
if command -v Xvfb >/dev/null; then
  # One X server for all runs, so its own start-up is not counted.
  display=:$(( 90 + RANDOM % 100 ))
  Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  trap 'kill $xvfb 2>/dev/null || true' EXIT
  sleep 1
  DISPLAY=$display QT_QPA_PLATFORM=xcb DBUS_SESSION_BUS_ADDRESS=disabled: measure xvfb env
fi
