#!/usr/bin/env bash
# Sign-in figures of the built nimbrel-server on this machine: the cost of one
# Argon2id password check, and logins per second with their latency while
# several clients sign in at once (the checks run on the server's password
# pool, --password-threads). Prints figures and asserts nothing.
#
#   tests/bench/server_logins.sh [build folder, default build-server]
#   CLIENTS=16 SECONDS_OF_LOAD=10 PASSWORD_THREADS=2 tests/bench/server_logins.sh
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build-server}
bin=$build/dist/nimbrel-server
bench=$build/bin/nimbrel-server-login-bench
[ -x "$bin" ] || { echo "no server program at $bin (build it first)" >&2; exit 1; }
[ -x "$bench" ] || { echo "no $bench (build with NIMBREL_BUILD_BENCHMARKS=ON)" >&2; exit 1; }

# shellcheck source=server_start.sh
. "$root/tests/bench/server_start.sh"
start_server --seed-demo --password-threads "${PASSWORD_THREADS:-2}"
password=$(python3 -c 'import json,sys; print([a for a in json.load(open(sys.argv[1])) if a["email"]=="user"][0]["password"])' \
  "$data/demo-accounts.json")

echo "machine: $(nproc) cores; server password threads: ${PASSWORD_THREADS:-2}"
"$bench" "$port" user "$password" --clients "${CLIENTS:-8}" --seconds "${SECONDS_OF_LOAD:-5}"
