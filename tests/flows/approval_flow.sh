#!/usr/bin/env bash
# Runs the approval flow against a fresh server with the demo accounts.
#   approval_flow.sh <nimbrel-server> <nimbrel-approval-flow> [rounds]
# The server listens on 127.0.0.2: the client sends the booking channel of
# 127.0.0.1 and localhost to port 7777 whatever the server's port, and a free
# port on 127.0.0.1 would leave the channel with nobody (or the run command's
# server) at the other end.
set -euo pipefail
server_bin=$1 flow_bin=$2 rounds=${3:-2}
# shellcheck disable=SC2016  # expanded by the inner shell, once the server is up
exec "$(dirname "$0")/with_demo_server.sh" "$server_bin" 127.0.0.2 \
  sh -c 'exec "$0" --server-url "$NIMBREL_DEMO_URL" --accounts "$NIMBREL_DEMO_ACCOUNTS" --rounds "$1"' "$flow_bin" "$rounds"
