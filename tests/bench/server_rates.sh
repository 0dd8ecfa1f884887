#!/usr/bin/env bash
# Request rates of the built nimbrel-server against peers doing the same work,
# everything (server, peer and the load generator) pinned to the same two
# cores, runs alternating server, peer, server, peer, ...:
#
#   version:  GET /api/version/current (a small JSON document) against nginx
#             serving the same bytes from a file;
#   bookings: GET /api/bookings?month= as MANAGER over 200 bookings of three
#             attendees each in one month, against Express with better-sqlite3
#             (server_rates_peer.mjs) reading the same database file.
#
# It also prints the bytes of a large month's booking list plain and gzipped,
# and the server's own time for a 200 and a 304 answer of it.
#
# Missing tools are installed on demand: wrk and nginx-light through apt-get,
# express and better-sqlite3@12 with npm into a temporary folder. Prints
# figures and asserts nothing.
#
#   tests/bench/server_rates.sh [build folder, default build]
#   ROUNDS=3 SECONDS_OF_LOAD=5 CONNECTIONS=64 CORES=0,1 tests/bench/server_rates.sh
#   PAIRS="version bookings" THREADS="1 2" LARGE=10000 tests/bench/server_rates.sh build
#     THREADS: the server's --threads values to measure (default: its own default)
#     LARGE:   bookings in the month of the wire-size figures (0 leaves them out)
#     BENCH_DATA: a folder that keeps the prepared database between runs
#     PEER_DIR: a folder that keeps the installed Express peer between runs
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
bin=$build/dist/nimbrel-server
[ -x "$bin" ] || { echo "no server program at $bin (build it first)" >&2; exit 1; }
rounds=${ROUNDS:-3}
seconds=${SECONDS_OF_LOAD:-5}
connections=${CONNECTIONS:-64}
cores=${CORES:-0,1}
pairs=${PAIRS:-version bookings}
threads_list=${THREADS:-default}
large=${LARGE:-10000}
month=2031-03
large_month=2032-03
pin=(taskset -c "$cores")

need_apt() {
  local missing=()
  for pair in "$@"; do
    command -v "${pair%%:*}" >/dev/null || missing+=("${pair#*:}")
  done
  [ ${#missing[@]} -eq 0 ] && return
  echo "installing ${missing[*]} ..." >&2
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}" >/dev/null
}
need_apt wrk:wrk nginx:nginx-light curl:curl node:nodejs npm:npm taskset:util-linux
nginx_bin=$(command -v nginx)

work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -TERM "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

wait_for() {  # URL
  for _ in $(seq 1 200); do
    curl -s -o /dev/null "$1" && return
    sleep 0.05
  done
  echo "nothing answers at $1" >&2
  exit 1
}

# start_server NAME DATA_DIR [options...]: the server pinned to the cores,
# its log in $work/NAME.log; sets server_pid and server_url.
start_server() {
  local name=$1 data=$2
  shift 2
  local port
  port=$(free_port)
  "${pin[@]}" "$bin" --port "$port" --data-dir "$data" "$@" >"$work/$name.out" 2>"$work/$name.log" &
  server_pid=$!
  pids+=("$server_pid")
  server_url=http://127.0.0.1:$port
  wait_for "$server_url/version"
}

stop() {  # PID
  kill -TERM "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}

# rate URL [wrk options...]: requests per second (and a warning on errors).
rate() {
  local url=$1
  shift
  local out
  out=$("${pin[@]}" wrk -t2 -c"$connections" -d"${seconds}s" --timeout 10s "$@" "$url")
  if grep -q "Non-2xx\|Socket errors" <<<"$out"; then
    grep "Non-2xx\|Socket errors" <<<"$out" | sed 's/^ */  (/; s/$/)/' >&2
  fi
  awk '/^Requests\/sec:/ {printf "%.0f", $2}' <<<"$out"
}

median() { tr ' ' '\n' | grep . | sort -n | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }

# compare LABEL_A URL_A LABEL_B URL_B [wrk options...]: alternating runs,
# a ratio per round and the medians.
compare() {
  local label_a=$1 url_a=$2 label_b=$3 url_b=$4
  shift 4
  local a_all="" b_all="" ratios=""
  rate "$url_a" "$@" >/dev/null  # warm both up
  rate "$url_b" "$@" >/dev/null
  for round in $(seq 1 "$rounds"); do
    local a b ratio
    a=$(rate "$url_a" "$@")
    b=$(rate "$url_b" "$@")
    ratio=$(awk -v a="$a" -v b="$b" 'BEGIN {printf "%.2f", (b > 0 ? a / b : 0)}')
    printf '  round %d: %-22s %8s req/s   %-22s %8s req/s   ratio %sx\n' "$round" "$label_a" "$a" "$label_b" "$b" "$ratio"
    a_all+=" $a"
    b_all+=" $b"
    ratios+=" $ratio"
  done
  printf '  median:  %-22s %8s req/s   %-22s %8s req/s   ratio %sx\n' "$label_a" "$(median <<<"$a_all")" "$label_b" \
    "$(median <<<"$b_all")" "$(median <<<"$ratios")"
}

server_threads_args() {  # "default" or a number
  [ "$1" = default ] || echo "--threads $1"
}

peer_dir=${PEER_DIR:-$work/peer}
install_peer() {
  [ -d "$peer_dir/node_modules/better-sqlite3" ] && [ -d "$peer_dir/node_modules/express" ] && return
  echo "installing express and better-sqlite3@12 into $peer_dir ..." >&2
  mkdir -p "$peer_dir"
  (cd "$peer_dir" && npm init -y >/dev/null && npm install --no-audit --no-fund express better-sqlite3@12 >/dev/null 2>&1)
}

# make_bookings URL MONTH COUNT ATTENDEES: COUNT bookings of ATTENDEES attendees
# each in MONTH through the server's API; prints the manager's session token.
# A month has room for about forty visits at once, so most of them are
# cancelled or rejected again once made (which frees their slot); the last
# ones stay in review or approved.
make_bookings() {
  python3 - "$@" "$data" <<'PY'
import calendar, json, sys, urllib.request

url, month, count, attendees, data = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), sys.argv[5]
accounts = {a["email"]: a for a in json.load(open(data + "/demo-accounts.json"))}

def call(method, path, body=None, token=None):
    request = urllib.request.Request(url + path, method=method,
                                     data=None if body is None else json.dumps(body).encode())
    request.add_header("Content-Type", "application/json")
    if token:
        request.add_header("Cookie", "auth_session=" + token)
    with urllib.request.urlopen(request) as reply:
        return json.loads(reply.read() or b"{}")

def login(name):
    return call("POST", "/api/auth/login", {"email": name, "password": accounts[name]["password"]})["sessionCookie"]["value"]

user, manager = login("user"), login("manager")
y, m = int(month[:4]), int(month[5:])
slots = [(f"{month}-{d:02d}", t) for d in range(1, calendar.monthrange(y, m)[1] + 1)
         if calendar.weekday(y, m, d) < 5 for t in ("09:00", "14:00")]
keep = len(slots)
for i in range(count):
    day, start = slots[i % len(slots)]
    people = [{"name": f"Guest {i}-{k} Example", "email": f"guest{i}.{k}@partner{i % 17}.example",
               "zelvanSupporter": ["SUPPORTER", "NEUTRAL", "DETRACTOR"][k % 3]} for k in range(attendees)]
    body = {"date": day, "startTime": start, "duration": "TWO_HOURS", "visitType": "QUORIN_TOUR",
            "engagementType": "QUORIN_VISIT", "requesterName": "Uma User", "organizationName": f"Partner {i} Holdings",
            "organizationType": "PROSPECT", "targetAudience": ["EXECUTIVES"], "accountName": f"Partner {i}",
            "companyName": f"Partner {i} Holdings", "contactEmail": f"carla@partner{i}.example",
            "expectedAttendees": attendees, "attendees": people}
    booking = call("POST", "/api/bookings", body, user)
    if i < count - keep:
        op, key = (("cancel", "cancellationReason"), ("reject", "rejectionReason"))[i % 2]
        call("POST", f"/api/bookings/{booking['id']}/{op}", {key: "The partner moved the visit."}, manager)
    elif i % 2:
        call("POST", f"/api/bookings/{booking['id']}/approve", {}, manager)
print(manager)
PY
}

echo "machine: $(nproc) processors; server, peers and wrk pinned to cores $cores"
echo "wrk -t2 -c$connections -d${seconds}s, $rounds alternating rounds after a warm-up run each"

# The database of 200 bookings, made through the server's own API.
# BENCH_DATA=folder keeps it (and the manager's token) for the next run.
data=${BENCH_DATA:-$work/data}
mkdir -p "$data"
start_server prepare "$data" --seed-demo
if [ -s "$data/bench-manager-token" ]; then
  token=$(cat "$data/bench-manager-token")
else
  token=$(make_bookings "$server_url" "$month" 200 3)
  echo "$token" >"$data/bench-manager-token"
fi
curl -s -o "$work/version.json" "$server_url/api/version/current"
stop "$server_pid"

if [[ " $pairs " == *" version "* ]]; then
  mkdir -p "$work/www/api/version" "$work/nginx"
  cp "$work/version.json" "$work/www/api/version/current"
  chmod -R a+rX "$work/www"
  chmod a+x "$work"  # nginx's workers read the file as another user
  nginx_port=$(free_port)
  cat >"$work/nginx/nginx.conf" <<EOF
worker_processes 2;
daemon off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 1024; }
http {
  access_log $work/nginx/access.log;
  client_body_temp_path $work/nginx/body;
  server {
    listen 127.0.0.1:$nginx_port;
    root $work/www;
    default_type application/json;
  }
}
EOF
  "${pin[@]}" "$nginx_bin" -p "$work/nginx" -c "$work/nginx/nginx.conf" 2>/dev/null &
  nginx_pid=$!
  pids+=("$nginx_pid")
  wait_for "http://127.0.0.1:$nginx_port/api/version/current"
  echo
  echo "GET /api/version/current ($(wc -c <"$work/version.json") bytes): nimbrel-server against nginx (2 workers, access log on)"
  for threads in $threads_list; do
    # shellcheck disable=SC2046  # the options split on purpose
    start_server "version-$threads" "$data" $(server_threads_args "$threads")
    echo " server threads: $threads"
    compare "nimbrel-server" "$server_url/api/version/current" "nginx" "http://127.0.0.1:$nginx_port/api/version/current"
    stop "$server_pid"
  done
  stop "$nginx_pid"
fi

if [[ " $pairs " == *" bookings "* ]]; then
  install_peer
  peer_port=$(free_port)
  cp "$root/tests/bench/server_rates_peer.mjs" "$peer_dir/"
  (cd "$peer_dir" && exec "${pin[@]}" node server_rates_peer.mjs "$data/scheduler.db" "$peer_port" >/dev/null) &
  peer_pid=$!
  pids+=("$peer_pid")
  wait_for "http://127.0.0.1:$peer_port/api/bookings"
  cookie="Cookie: auth_session=$token"
  target="/api/bookings?month=$month"
  for threads in $threads_list; do
    # shellcheck disable=SC2046
    start_server "bookings-$threads" "$data" $(server_threads_args "$threads")
    curl -s -H "$cookie" -o "$work/ours.json" "$server_url$target"
    curl -s -H "$cookie" -o "$work/peer.json" "http://127.0.0.1:$peer_port$target"
    same=$(cmp -s "$work/ours.json" "$work/peer.json" && echo "the same bytes" || echo "DIFFERENT bodies")
    echo
    echo "GET $target as MANAGER ($(wc -c <"$work/ours.json") bytes, 200 bookings of 3 attendees; $same):"
    echo " nimbrel-server (threads: $threads) against Express 5 + better-sqlite3 12 on the same database file"
    compare "nimbrel-server" "$server_url$target" "express" "http://127.0.0.1:$peer_port$target" -H "$cookie"
    stop "$server_pid"
  done
  stop "$peer_pid"
fi

if [ "$large" -gt 0 ]; then
  # Wire size of a large month and the server's own time (its request log)
  # for a whole answer and for a 304.
  start_server large "$data"
  echo
  if [ -s "$data/bench-large-token" ]; then
    big_token=$(cat "$data/bench-large-token")
  else
    echo "making $large bookings in $large_month ..."
    big_token=$(make_bookings "$server_url" "$large_month" "$large" 3)
    echo "$big_token" >"$data/bench-large-token"
  fi
  big="$server_url/api/bookings?month=$large_month"
  plain=$(curl -s -H "Cookie: auth_session=$big_token" -o /dev/null -w '%{size_download}' "$big")
  gz=$(curl -s -H "Cookie: auth_session=$big_token" -H 'Accept-Encoding: gzip' -o /dev/null -w '%{size_download}' "$big")
  etag=$(curl -s -D - -o /dev/null -H "Cookie: auth_session=$big_token" "$big" | tr -d '\r' | sed -n 's/^[Ee][Tt]ag: //p')
  echo "GET /api/bookings?month=$large_month ($large bookings): $plain bytes plain, $gz bytes gzip" \
    "($(awk -v p="$plain" -v g="$gz" 'BEGIN {printf "%.1f", (g > 0 ? p / g : 0)}')x smaller)"
  server_ms() {  # what the request log says of the last N lines of the route
    grep "^GET /api/bookings?month=… $1 " "$work/large.log" | tail -n "$2" | awk '{s += $(NF-1)} END {printf "%.2f ms", s / NR}'
  }
  n=50
  for _ in $(seq 1 $n); do curl -s -o /dev/null -H "Cookie: auth_session=$big_token" "$big"; done
  echo "  server time per answer, mean of $n: 200 plain $(server_ms 200 $n)"
  for _ in $(seq 1 $n); do curl -s -o /dev/null -H "Cookie: auth_session=$big_token" -H 'Accept-Encoding: gzip' "$big"; done
  echo "                                  200 gzip  $(server_ms 200 $n)"
  if [ -n "$etag" ]; then
    for _ in $(seq 1 $n); do curl -s -o /dev/null -H "Cookie: auth_session=$big_token" -H "If-None-Match: $etag" "$big"; done
    echo "                                  304       $(server_ms 304 $n)"
  fi
  stop "$server_pid"
fi
