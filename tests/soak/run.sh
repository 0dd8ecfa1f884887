#!/usr/bin/env bash
# Soak run of the built nimbrel-server (not part of CI): simulated users with
# their live sockets for a while, first on a server that keeps running, then
# on one killed with SIGKILL and started again on the same database every
# 30 seconds. Prints figures and ends non-zero when something was lost, an
# error other than a dropped connection during a restart happened, the
# database is damaged or a socket took longer than 6 s to come back.
#
#   tests/soak/run.sh [build folder, default build]
#   USERS=200 MINUTES=10 RESTART_EVERY=30 PHASES="steady restarts" tests/soak/run.sh
#
# The WebSocket client (npm "ws") is installed into a temporary folder on
# each run; nothing is installed into the repository.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
bin=$build/dist/nimbrel-server
[ -x "$bin" ] || { echo "no server program at $bin (build it first)" >&2; exit 1; }
command -v node >/dev/null || { echo "node is needed (apt-get install nodejs npm)" >&2; exit 1; }
command -v python3 >/dev/null || { echo "python3 is needed for the integrity check" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
npm install --silent --no-audit --no-fund --no-save --no-package-lock --prefix "$work" ws@8 >/dev/null
export NODE_PATH=$work/node_modules

status=0
for phase in ${PHASES:-steady restarts}; do
  every=0
  [ "$phase" = restarts ] && every=${RESTART_EVERY:-30}
  data=$(mktemp -d)
  echo "=== phase $phase (data in $data)"
  node "$root/tests/soak/soak.js" --server "$bin" --users "${USERS:-200}" --minutes "${MINUTES:-10}" \
    --restart-every "$every" --data-dir "$data" --report "$work/$phase.txt" || status=$?
  if [ -n "${KEEP_DATA:-}" ]; then echo "data kept in $data"; else rm -rf "$data"; fi
done
exit "$status"
