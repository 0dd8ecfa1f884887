#!/usr/bin/env bash
# Starts the built nimbrel-server with the demo accounts and prints its memory
# (VmRSS, and the peak VmHWM from /proc) when idle and after uploading a
# 25 MiB ticket attachment with curl, and after downloading it: uploads are
# written to disk as they arrive and files are sent from disk in pieces, so
# the peak should stay near the idle figure rather than grow by the file's
# size. It prints figures and asserts nothing.
#
#   tests/bench/server_upload_rss.sh [build folder, default build]
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
bin=$build/dist/nimbrel-server
[ -x "$bin" ] || { echo "no server program at $bin (build it first)" >&2; exit 1; }
command -v curl >/dev/null || { echo "curl is needed" >&2; exit 1; }

# shellcheck source=server_start.sh
. "$root/tests/bench/server_start.sh"
start_server --seed-demo

memory() {
  awk '$1=="VmRSS:" {rss=$2} $1=="VmHWM:" {hwm=$2} END {printf "VmRSS %.1f MiB, VmHWM %.1f MiB", rss/1024, hwm/1024}' \
    "/proc/$pid/status"
}

password=$(python3 -c 'import json,sys; print(next(a["password"] for a in json.load(open(sys.argv[1])) if a["email"]=="user"))' \
  "$data/demo-accounts.json")
token=$(curl -s -H 'Content-Type: application/json' -d "{\"email\":\"user\",\"password\":\"$password\"}" "$url/api/auth/login" \
  | python3 -c 'import json,sys; print(json.load(sys.stdin)["sessionCookie"]["value"])')
file=$data/upload.bin  # goes with the data folder
head -c $((25 * 1024 * 1024)) /dev/urandom >"$file"

# The sign-in's Argon2id (19 MiB) sets the peak first; "5" to clear_refs
# starts the peak again from the current figure (Linux 4.0 and later).
reset_peak() { echo 5 >"/proc/$pid/clear_refs" 2>/dev/null || echo "(cannot reset VmHWM here)"; }

reset_peak
echo "idle after sign-in:        $(memory)"
answer=$data/answer.json
for n in 1 2 3; do
  reset_peak
  status=$(curl -s -o "$answer" -w '%{http_code} in %{time_total} s' -H "Authorization: Bearer $token" \
    -F "file=@$file;filename=big$n.mp4" "$url/api/upload/attachment")
  echo "after 25 MiB upload $n ($status): $(memory)"
done
last_url=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["url"])' "$answer")
# Files are sent from disk in pieces as well.
reset_peak
status=$(curl -s -o /dev/null -w '%{http_code}, %{size_download} bytes in %{time_total} s' -H "Authorization: Bearer $token" \
  "$url$last_url")
echo "after downloading it ($status): $(memory)"
