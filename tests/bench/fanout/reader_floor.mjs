// The measuring client's own floor: how long the fan-out client needs to read one event on N sockets when every frame
// is already waiting. Same sockets and rounds as fanout.mjs, but after sending the approve request it keeps its event
// loop busy for STALL ms (default 60 per 1,000 sockets, at least 60: far longer than a server needs to write the frames
// and the notifications that follow them), then times from the end of the stall until the last socket has
// booking_approved. No server can be measured below first-frame time plus this.
//   node reader_floor.mjs BASE_URL N ROUNDS USER_TOKEN MANAGER_TOKEN [STALL_MS]
import WebSocket from 'ws';
const [base, N, ROUNDS, userTok, mgrTok, stallArg] = process.argv.slice(2);
const stall = +(stallArg ?? Math.max(60, (60 * +N) / 1000));
const tokens = [userTok, mgrTok];
const now = () => Number(process.hrtime.bigint()) / 1e6;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
setTimeout(() => { console.log('timeout'); process.exit(3); }, 280000).unref();
const post = async (path, tok, body) => {
  const r = await fetch(base + path, { method: 'POST', headers: { 'Content-Type': 'application/json', Cookie: `auth_session=${tok}` }, body: JSON.stringify(body ?? {}) });
  return r.json();
};
let want = null, got = 0, last = 0, done = null;
function onMsg(d) {
  if (!want) return;
  const s = d.toString();
  if (s.indexOf('booking_approved') < 0 || s.indexOf(want) < 0) return;
  last = now();
  if (++got === +N) done();
}
const socks = [];
for (let b = 0; b < +N; b += 100) {
  const batch = [];
  for (let i = b; i < Math.min(+N, b + 100); i++) {
    batch.push(new Promise((res, rej) => {
      const ws = new WebSocket(`${base.replace('http', 'ws')}/ws?sessionId=${tokens[i % 2]}`, ['websocket'], { perMessageDeflate: false });
      ws.on('open', () => res(ws)); ws.on('error', rej); ws.on('message', onMsg);
    }));
  }
  socks.push(...await Promise.all(batch));
}
await sleep(300);
const reads = [];
const baseDay = 400 + Math.floor(Math.random() * 4000) * 2;
for (let r = 0; r < +ROUNDS + 2; r++) {
  const day = new Date(Date.now() + (baseDay + r * 3) * 86400000);
  while (day.getDay() % 6 === 0) day.setDate(day.getDate() + 1);
  const b = await post('/api/bookings', userTok, { date: day.toISOString().slice(0, 10), startTime: '09:00', duration: 'TWO_HOURS', visitType: 'QUORIN_TOUR', companyName: 'Secret Co', requesterName: 'Hidden Person', organizationName: 'Hidden Org', attendees: [{ name: 'Ann Guest', email: 'ann@guest.example' }, { name: 'Bo Guest', email: 'bo@guest.example' }] });
  await sleep(150);
  want = b.id; got = 0;
  const finished = new Promise((res) => (done = res));
  const answer = post(`/api/bookings/${b.id}/approve`, mgrTok);
  await sleep(0); // lets fetch write the request before the loop is held
  const until = now() + stall;
  while (now() < until);
  const t0 = now();
  await Promise.race([finished, sleep(10000)]);
  await answer;
  if (got < +N) console.log(`round ${r}: only ${got}/${N}`);
  if (r >= 2) reads.push(last - t0);
  want = null;
}
reads.sort((a, b) => a - b);
const p = (q) => reads[Math.min(reads.length - 1, Math.ceil(q * reads.length) - 1)];
console.log(`N=${N} rounds=${reads.length} reading waiting frames ms p50=${p(0.5).toFixed(1)} p95=${p(0.95).toFixed(1)}`);
for (const s of socks) s.terminate();
process.exit(0);
