#!/usr/bin/env bash
# Fan-out figures of the built nimbrel-server against a plain Node `ws` server
# (tests/bench/fanout/baseline_server.mjs): one booking approval reaching N
# booking-channel sockets, measured by the same client (fanout/fanout.mjs)
# from just before the approve request until the last socket has the
# booking_approved frame. The server, the peer and the client all run pinned
# to the same two cores (CORES, default 0,1), the two servers one after the
# other, alternating, REPEATS times per size. Prints p50/p95 of every run, the
# ratio server/peer of each pair and the median ratio per size, and asserts
# nothing. Other work on those two cores moves single runs a lot: compare the
# ratios of the same pair and their medians, not figures of different runs.
#
#   tests/bench/fanout_compare.sh [build folder, default build-server]
#   SIZES="100 1000 5000" ROUNDS=30 REPEATS=3 CORES=0,1 tests/bench/fanout_compare.sh
#   SERVER_ARGS="--threads 1" ... passes more flags to the server
#   CLIENT_CORES=2 ... runs the client on other cores than the servers, to see
#   the servers' own cost without the client's share of the two cores
#   FLOOR=1 ... also runs fanout/reader_floor.mjs against both servers after
#   each pair: the client's own time to read an event that is already waiting
#   on every socket (it holds its loop while the servers write), the part of
#   the figure that no server can take away
#
# Needs node and npm: `ws` is installed into a temporary folder on each run.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build-server}
bin=$build/dist/nimbrel-server
sizes=${SIZES:-100 1000 5000}
rounds=${ROUNDS:-30}
repeats=${REPEATS:-3}
cores=${CORES:-0,1}
client_cores=${CLIENT_CORES:-$cores}
[ -x "$bin" ] || { echo "no server program at $bin (build it first)" >&2; exit 1; }
for tool in node npm taskset python3 curl; do
  command -v "$tool" >/dev/null || { echo "$tool is needed" >&2; exit 1; }
done

# 5,000 sockets take 5,000 descriptors in the client and as many in each
# server, beside what they hold anyway.
ulimit -n "$(ulimit -Hn)" 2>/dev/null || true
[ "$(ulimit -n)" = unlimited ] || [ "$(ulimit -n)" -ge 12000 ] || ulimit -n 12000 \
  || { echo "cannot raise the open-file limit to 12000 (now $(ulimit -n))" >&2; exit 1; }

work=$(mktemp -d)
server_pid='' peer_pid=''
cleanup() {
  [ -z "$server_pid" ] || { kill -TERM "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; }
  [ -z "$peer_pid" ] || { kill -TERM "$peer_pid" 2>/dev/null || true; wait "$peer_pid" 2>/dev/null || true; }
  rm -rf "$work"
}
trap cleanup EXIT

(cd "$work" && npm init -y >/dev/null && npm pkg set type=module && npm install --silent --no-audit --no-fund ws >/dev/null) \
  || { echo "npm could not install ws" >&2; exit 1; }
cp "$root/tests/bench/fanout/fanout.mjs" "$root/tests/bench/fanout/baseline_server.mjs" \
  "$root/tests/bench/fanout/reader_floor.mjs" "$work/"

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
wait_port() {
  for _ in $(seq 1 200); do
    curl -s -o /dev/null "http://127.0.0.1:$1/" && return 0
    sleep 0.05
  done
  echo "nothing answers on port $1" >&2; exit 1
}

# The reference server with the demo data in a fresh data folder, and
# sessions of the demo user and manager: started again for every run, so that
# the days a run books are never taken by an earlier run's bookings.
start_reference() {
  if [ -n "$server_pid" ]; then
    kill -TERM "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  rm -rf "$work/data" && mkdir "$work/data"
  server_port=$(free_port)
  # shellcheck disable=SC2086  # SERVER_ARGS are words on purpose
  taskset -c "$cores" "$bin" --seed-demo --address 127.0.0.1 --port "$server_port" --data-dir "$work/data" ${SERVER_ARGS:-} \
    >"$work/server.out" 2>"$work/server.err" &
  server_pid=$!
  wait_port "$server_port"
  user_token=$(login user)
  manager_token=$(login manager)
}
login() {
  local password
  password=$(python3 -c 'import json,sys; print([a for a in json.load(open(sys.argv[1])) if a["email"]==sys.argv[2]][0]["password"])' \
    "$work/data/demo-accounts.json" "$1")
  curl -s -H 'Content-Type: application/json' \
    -d "$(python3 -c 'import json,sys; print(json.dumps({"email": sys.argv[1], "password": sys.argv[2]}))' "$1" "$password")" \
    "http://127.0.0.1:$server_port/api/auth/login" \
    | python3 -c 'import json,sys; print(json.load(sys.stdin)["sessionCookie"]["value"])'
}

peer_port=$(free_port)
(cd "$work" && exec taskset -c "$cores" node baseline_server.mjs "$peer_port" >"$work/peer.out" 2>&1) &
peer_pid=$!
wait_port "$peer_port"

echo "machine: $(nproc) processors; server and peer pinned to cores $cores, the client to $client_cores; $rounds rounds per run"
# Runs the client against one server; prints its figure line. A round in which
# not every socket got the event is reported by the client and fails the run.
run() {
  local out
  out=$(cd "$work" && taskset -c "$client_cores" node "${3:-fanout.mjs}" "http://127.0.0.1:$1" "$2" "$rounds" "$user_token" "$manager_token")
  if grep -q "only\|timeout" <<<"$out"; then
    echo "$out" >&2
    echo "a round did not reach every socket" >&2
    exit 1
  fi
  tail -1 <<<"$out"
}
figure() { sed -n "s/.* $1=\([0-9.]*\).*/\1/p" <<<"$2"; }
summary=() medians=()
# The median of a list of numbers.
median() { tr ' ' '\n' | sort -g | awk '{v[NR]=$1} END {print (NR%2 ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2)}'; }
for n in $sizes; do
  p50s='' p95s=
  for r in $(seq 1 "$repeats"); do
    start_reference
    ours=$(run "$server_port" "$n")
    theirs=$(run "$peer_port" "$n")
    echo "N=$n run $r  nimbrel-server: $ours"
    echo "N=$n run $r  node ws peer:   $theirs"
    ratio=$(awk -v a="$(figure p50 "$ours")" -v b="$(figure p50 "$theirs")" -v c="$(figure p95 "$ours")" \
      -v d="$(figure p95 "$theirs")" 'BEGIN {printf "p50 %.2fx  p95 %.2fx", a/b, c/d}')
    echo "N=$n run $r  ratio server/peer: $ratio"
    summary+=("N=$n run $r: server p50 $(figure p50 "$ours") p95 $(figure p95 "$ours") ms; peer p50 $(figure p50 "$theirs") p95 $(figure p95 "$theirs") ms; $ratio")
    if [ -n "${FLOOR:-}" ]; then
      start_reference
      echo "N=$n run $r  reading waiting frames, nimbrel-server: $(run "$server_port" "$n" reader_floor.mjs)"
      echo "N=$n run $r  reading waiting frames, node ws peer:   $(run "$peer_port" "$n" reader_floor.mjs)"
    fi
    p50s+=" $(awk -v a="$(figure p50 "$ours")" -v b="$(figure p50 "$theirs")" 'BEGIN {print a/b}')"
    p95s+=" $(awk -v a="$(figure p95 "$ours")" -v b="$(figure p95 "$theirs")" 'BEGIN {print a/b}')"
  done
  medians+=("N=$n: median over $repeats runs of the ratio server/peer: p50 $(median <<<"${p50s# }" | xargs printf '%.2f')x  p95 $(median <<<"${p95s# }" | xargs printf '%.2f')x")
done
echo
echo "summary (last-socket latency, ms; ratio below 1 means the server is faster):"
printf '  %s\n' "${summary[@]}"
printf '  %s\n' "${medians[@]}"
