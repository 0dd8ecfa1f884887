#!/usr/bin/env bash
# Runs the sign-in flow against a fresh server with the demo accounts.
#   sign_in_flow.sh <nimbrel-server> <nimbrel-sign-in-flow> [rounds]
set -euo pipefail
server_bin=$1 flow_bin=$2 rounds=${3:-2}
# shellcheck disable=SC2016  # expanded by the inner shell, once the server is up
exec "$(dirname "$0")/with_demo_server.sh" "$server_bin" 127.0.0.1 \
  sh -c 'exec "$0" --server-url "$NIMBREL_DEMO_URL" --accounts "$NIMBREL_DEMO_ACCOUNTS" --rounds "$1"' "$flow_bin" "$rounds"
