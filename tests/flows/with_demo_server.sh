#!/usr/bin/env bash
# Runs a command against a fresh server with the demo accounts.
#   with_demo_server.sh <nimbrel-server> <address> <command> [args...]
# The server listens on <address> at a free port with a data folder of its
# own; the command finds its URL in NIMBREL_DEMO_URL and its accounts file in
# NIMBREL_DEMO_ACCOUNTS. The server and the folder go when the command ends;
# the exit status is the command's.
set -euo pipefail
server_bin=$1 address=$2
shift 2
data=$(mktemp -d -t nimbrel-demo.XXXXXX)
log="$data/server.log"
"$server_bin" --address "$address" --port 0 --data-dir "$data" --seed-demo >"$log" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; rm -rf "$data"' EXIT
for _ in $(seq 1 150); do
  grep -q "listening on" "$log" && break
  kill -0 "$server" 2>/dev/null || { cat "$log" >&2; exit 1; }
  sleep 0.1
done
url=$(grep -o "listening on http://[0-9.:]*" "$log" | head -1 | sed 's/listening on //')
[ -n "$url" ] || { echo "the server did not start" >&2; cat "$log" >&2; exit 1; }
export NIMBREL_DEMO_URL=$url NIMBREL_DEMO_ACCOUNTS=$data/demo-accounts.json
"$@"
