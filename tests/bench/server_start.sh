# Sourced by the server_*.sh benchmarks: starts "$bin" on a free port with a
# fresh data folder and the extra arguments given, waits for it and sets
# $pid, $url, $port and $data; the server and the folder go away on exit.
start_server() {
  data=$(mktemp -d)
  local ready
  ready=$(mktemp)
  "$bin" --port 0 --data-dir "$data" "$@" >"$ready" 2>/dev/null &
  pid=$!
  # shellcheck disable=SC2064  # the names are fixed now, on purpose
  trap "kill -TERM $pid 2>/dev/null || true; wait $pid 2>/dev/null || true; rm -rf '$data' '$ready'" EXIT
  for _ in $(seq 1 200); do
    grep -q "listening on" "$ready" && break
    sleep 0.05
  done
  url=$(sed -n 's/^nimbrel-server listening on //p' "$ready")
  [ -n "$url" ] || { echo "the server did not start" >&2; exit 1; }
  port=${url##*:}
}
