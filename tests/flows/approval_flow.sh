#!/usr/bin/env bash
# Runs the approval flow against a fresh server with the demo accounts.
#   approval_flow.sh <nimbrel-server> <nimbrel-approval-flow> [rounds]
# The server listens on 127.0.0.2: the client sends the booking channel of
# 127.0.0.1 and localhost to port 7777 whatever the server's port, and a free
# port on 127.0.0.1 would leave the channel with nobody (or the run command's
# server) at the other end.
set -euo pipefail
server_bin=$1 flow_bin=$2 rounds=${3:-2}
data=$(mktemp -d -t nimbrel-approval.XXXXXX)
log="$data/server.log"
"$server_bin" --address 127.0.0.2 --port 0 --data-dir "$data" --seed-demo >"$log" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; rm -rf "$data"' EXIT
for _ in $(seq 1 150); do
  grep -q "listening on" "$log" && break
  kill -0 "$server" 2>/dev/null || { cat "$log" >&2; exit 1; }
  sleep 0.1
done
url=$(grep -o "listening on http://[0-9.:]*" "$log" | head -1 | sed 's/listening on //')
[ -n "$url" ] || { echo "the server did not start" >&2; cat "$log" >&2; exit 1; }
"$flow_bin" --server-url "$url" --accounts "$data/demo-accounts.json" --rounds "$rounds"
