#!/usr/bin/env bash
# Writes seed inputs for the fuzz targets from real exchanges with the demo
# server: the answers the client reads, the request heads and bodies the
# server reads. The committed corpora under tests/fuzz/corpus/ began as these,
# merged (minimised) with what the fuzzers found.
#
#   tests/fuzz/collect_seeds.sh <nimbrel-server program> <output folder>
set -euo pipefail
bin=$1
out=$2
root=$(cd "$(dirname "$0")/../.." && pwd)
mkdir -p "$out"/{client_records,client_channel,client_cookies,server_request,server_json_body,server_multipart,server_ws_message}

# shellcheck source=../bench/server_start.sh
. "$root/tests/bench/server_start.sh"
start_server --seed-demo
jar=$(mktemp)
headers=$(mktemp)
trap 'rm -f "$jar" "$headers"' RETURN
account() {
  python3 -c 'import json,sys; print([a for a in json.load(open(sys.argv[1])) if a["email"]==sys.argv[2]][0]["password"])' \
    "$data/demo-accounts.json" "$1"
}
login() {
  curl -s -D "$headers" -c "$jar" -H 'Content-Type: application/json' \
    -d "{\"email\":\"$1\",\"password\":\"$(account "$1")\"}" "$url/api/auth/login"
}
get() { curl -s -b "$jar" "$url$1"; }
# The first three records of a list answer: seeds stay a few KB.
few() {
  python3 -c '
import json,sys
d=json.load(sys.stdin)
if isinstance(d,list): d=d[:3]
else:
  for k in ("bookings","data","notifications"):
    if isinstance(d.get(k),list): d[k]=d[k][:3]
sys.stdout.write(json.dumps(d,separators=(",",":"),ensure_ascii=False))'
}

# A record reader's input: one selector byte (reader and content type), then the body.
record() { # selector name body
  { printf "\\x$1"; cat; } > "$out/client_records/$2"
}

login_answer=$(login admin)
printf '%s' "$login_answer" | record 08 user-login
grep -i '^set-cookie:' "$headers" | sed 's/^[Ss]et-[Cc]ookie: *//' | tr -d '\r' > "$out/client_cookies/set-cookie"
get /api/auth/me | record 08 user-me
get /api/bookings | few | record 00 bookings
booking=$(get /api/bookings | python3 -c 'import json,sys; print(json.load(sys.stdin)["bookings"][0]["id"])')
get "/api/bookings/$booking" | record 01 booking
get /api/tickets | few | record 03 tickets
ticket=$(get /api/tickets | python3 -c 'import json,sys; d=json.load(sys.stdin); d=d["data"] if isinstance(d,dict) else d; print(d[0]["id"])')
get "/api/tickets/$ticket" | record 04 ticket
get /api/rooms | few | record 05 room-bookings
room=$(get /api/rooms | python3 -c 'import json,sys; print(json.load(sys.stdin)["bookings"][0]["id"])')
get "/api/rooms/$room" | record 06 room-booking
day=$(get /api/rooms | python3 -c 'import json,sys; print(json.load(sys.stdin)["bookings"][0]["date"][:10])')
get "/api/rooms/availability/$day" | record 07 room-availability
get "/api/bookings/availability/$day" | record 09 day-availability
curl -s -b "$jar" -H 'Content-Type: application/json' -d '{}' "$url/api/bookings" | record 19 error-answer

# Live channel messages as the server sends them.
printf '{"type":"connected","data":{}}' > "$out/client_channel/connected"
get "/api/tickets/$ticket" | python3 -c '
import json,sys
t=json.load(sys.stdin)
out=sys.argv[1]
m=t["messages"][0] if t.get("messages") else None
if m: open(out+"/ticket_message","w").write(json.dumps({"type":"ticket_message","data":m}))
open(out+"/ticket_read","w").write(json.dumps({"type":"ticket_read","data":t}))
open(out+"/message_read","w").write(json.dumps({"type":"message_read","data":{"ticketId":t["id"],"messageId":"m1","readAt":"2026-03-01T10:00:00.000Z"}}))
open(out+"/user_typing","w").write(json.dumps({"type":"user_typing","data":{"ticketId":t["id"],"isTyping":True}}))
' "$out/client_channel"
get "/api/bookings/$booking" | python3 -c '
import json,sys
b=json.load(sys.stdin)
out=sys.argv[1]
open(out+"/booking_updated","w").write(json.dumps({"type":"booking_updated","data":{"booking":b}}))
open(out+"/booking_deleted","w").write(json.dumps({"type":"booking_deleted","data":{"bookingId":b["id"]}}))
' "$out/client_channel"
login user >/dev/null
get /api/notifications | few | record 02 notifications
get /api/notifications | python3 -c '
import json,sys
n=json.load(sys.stdin)["notifications"]
if n: open(sys.argv[1]+"/notification","w").write(json.dumps({"type":"notification","data":n[0]}))
' "$out/client_channel"
get "/api/rooms/$room" | python3 -c '
import json,sys
open(sys.argv[1]+"/room_booking_updated","w").write(json.dumps({"type":"room_booking_updated","data":{"roomBooking":json.load(sys.stdin)}}))
' "$out/client_channel"

# What the server reads: request heads, JSON bodies, uploads, channel messages.
cookie=$(sed -n 's/^auth_session=\([^;]*\).*/\1/p' "$out/client_cookies/set-cookie" | head -1)
printf 'GET /api/bookings?month=2026-03&status=APPROVED HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: theme=dark; auth_session=%s\r\n\r\n' "$cookie" \
  > "$out/server_request/get-bookings"
printf 'POST /api/tickets/%s/messages HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer %s\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: 17\r\n\r\n{"content":"Hi!"}' "$ticket" "$cookie" \
  > "$out/server_request/post-message"
printf 'GET /ws?userId=u%%201&sessionId=abc HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nOrigin: http://localhost:5173\r\nCookie: auth_session="%s"\r\n\r\n' "$cookie" \
  > "$out/server_request/ws-upgrade"
printf 'HEAD /api/rooms/availability/%s HTTP/1.1\r\nHost: x\r\n\r\n' "$day" > "$out/server_request/head-availability"
printf '{"email":"admin","password":"secret"}' > "$out/server_json_body/login"
get "/api/bookings/$booking" > "$out/server_json_body/booking"
printf '{"content":"Hello \\u00e9\\ud83d\\ude00","attachments":[{"fileName":"a.png","fileUrl":"/uploads/x.png","fileSize":12,"mimeType":"image/png"}]}' \
  > "$out/server_json_body/message"
printf 'multipart/form-data; boundary=----b7\n------b7\r\nContent-Disposition: form-data; name="file"; filename="C:\\\\fakepath\\\\photo.PNG"\r\nContent-Type: image/png\r\n\r\n\x89PNG\r\n\r\n------b7\r\nContent-Disposition: form-data; name="note"\r\n\r\nhello\r\n------b7--\r\n' \
  > "$out/server_multipart/upload"
printf 'multipart/form-data; boundary="a;b"\n--a;b\r\nContent-Disposition: form-data; name="avatar"; filename="me.jpg"\r\n\r\nJFIF\r\n--a;b--' \
  > "$out/server_multipart/avatar"
printf '{"type":"ping"}' > "$out/server_ws_message/ping"
printf '{"type":"mark_as_read","data":{"ticketId":"%s","messageId":"m"}}' "$ticket" > "$out/server_ws_message/mark"
printf '{"type":"typing","data":null}' > "$out/server_ws_message/typing"
echo "seeds written to $out"
