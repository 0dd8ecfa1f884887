'use strict';
// A soak run of the whole service: many simulated users sign in, book visits
// and rooms, approve them, write in support tickets and read notifications,
// each with the two live sockets the desktop client keeps open, and reconnect
// with the client's own policy:
//   booking channel  /ws?sessionId=TOKEN, ping every 30 s, reconnect 5 s after
//                    an end or a failure, without limit or back-off;
//   ticket channel   /ws?userId=ID with Authorization and Cookie, subprotocol
//                    "websocket", heartbeat every 30 s, reconnect after 3 s, at
//                    most 10 tries in a row (any well-formed frame resets the
//                    count), opened again by the ticket screens.
// Optionally the server is killed with SIGKILL and started again on the same
// database every N seconds. Every write the clients got a 2xx for is kept in
// a ledger and checked against the server's API at the end; the database
// gets PRAGMA integrity_check. Prints figures; run by tests/soak/run.sh.
//
//   node soak.js --server BIN [--users 200] [--minutes 10] [--restart-every 0]
//                [--data-dir DIR] [--report FILE]

const http = require('http');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawn, execFileSync } = require('child_process');
const WebSocket = require('ws');

// ---------------------------------------------------------------- options

function parseArgs(argv) {
  const options = { users: 200, minutes: 10, restartEvery: 0, server: '', dataDir: '', report: '', think: [2000, 10000] };
  for (let i = 2; i < argv.length; ++i) {
    const name = argv[i];
    const value = argv[i + 1];
    switch (name) {
      case '--server': options.server = value; ++i; break;
      case '--users': options.users = Number(value); ++i; break;
      case '--minutes': options.minutes = Number(value); ++i; break;
      case '--restart-every': options.restartEvery = Number(value); ++i; break;
      case '--data-dir': options.dataDir = value; ++i; break;
      case '--report': options.report = value; ++i; break;
      default: throw new Error(`unknown option ${name}`);
    }
  }
  if (!options.server) throw new Error('--server BIN is required');
  return options;
}

const options = parseArgs(process.argv);
const t0 = Date.now();
const now = () => Date.now() - t0;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const pick = (list) => list[Math.floor(Math.random() * list.length)];
const between = (low, high) => low + Math.floor(Math.random() * (high - low + 1));
const log = (...parts) => console.log(`[${(now() / 1000).toFixed(1).padStart(6)} s]`, ...parts);

const CLIENT_TIMING = {
  bookingPing: 30000,
  bookingReconnect: 5000,
  ticketHeartbeat: 30000,
  ticketReconnect: 3000,
  ticketMaxAttempts: 10,
  handshake: 30000,
  request: 30000,
};

// ---------------------------------------------------------------- figures

const stats = {
  requests: 0,
  ok: 0,
  expectedRefusals: new Map(), // "op status: message" -> count
  droppedDuringRestart: 0, // refused or reset connections while the server was down
  errors: [], // everything else
  wsOpens: 0,
  wsExpectedEnds: 0,
  ticketGaveUp: 0,
  events: 0,
};

function addRefusal(op, status, message) {
  const key = `${op} ${status}: ${String(message).replace(/"[^"]*"/g, '"…"').replace(/\d+/g, 'N').slice(0, 90)}`;
  stats.expectedRefusals.set(key, (stats.expectedRefusals.get(key) || 0) + 1);
}

function addError(kind, detail) {
  stats.errors.push({ t: now(), kind, detail });
  if (stats.errors.length <= 20) log('ERROR', kind, detail);
}

// ---------------------------------------------------------------- the server

class ServerProcess {
  constructor(bin, dataDir) {
    this.bin = bin;
    this.dataDir = dataDir;
    this.port = 0;
    this.proc = null;
    this.restarts = []; // {killedAt, listeningAt, startMs}
    this.rss = { samples: [], startKb: 0, afterSetupKb: 0, endKb: 0, peakKb: 0, peakHwmKb: 0 };
    this.errLog = fs.createWriteStream(path.join(dataDir, 'server-stderr.log'), { flags: 'a' });
    this.sampler = null;
  }

  async start() {
    const args = ['--port', String(this.port), '--data-dir', this.dataDir, '--seed-demo'];
    const begun = now();
    const proc = spawn(this.bin, args, { stdio: ['ignore', 'pipe', 'pipe'] });
    this.proc = proc;
    proc.stderr.pipe(this.errLog, { end: false });
    proc.exited = new Promise((resolve) => proc.on('exit', (code, signal) => resolve({ code, signal })));
    const url = await new Promise((resolve, reject) => {
      let out = '';
      const timer = setTimeout(() => reject(new Error('the server did not say it was listening within 20 s')), 20000);
      proc.stdout.on('data', (chunk) => {
        out += chunk;
        const match = /listening on (\S+)/.exec(out);
        if (match) {
          clearTimeout(timer);
          resolve(match[1]);
        }
      });
      proc.exited.then((how) => reject(new Error(`the server ended before listening: ${JSON.stringify(how)}`)));
    });
    this.port = Number(url.split(':').pop());
    this.startSampler();
    return { startMs: now() - begun };
  }

  startSampler() {
    clearInterval(this.sampler);
    const sample = () => {
      const status = this.status();
      if (!status) return;
      this.rss.samples.push({ t: now(), kb: status.rss });
      this.rss.peakKb = Math.max(this.rss.peakKb, status.rss);
      this.rss.peakHwmKb = Math.max(this.rss.peakHwmKb, status.hwm);
    };
    sample();
    this.sampler = setInterval(sample, 1000);
  }

  status() {
    try {
      const text = fs.readFileSync(`/proc/${this.proc.pid}/status`, 'utf8');
      const rss = Number(/VmRSS:\s+(\d+)/.exec(text)[1]);
      const hwm = Number(/VmHWM:\s+(\d+)/.exec(text)[1]);
      const threads = Number(/Threads:\s+(\d+)/.exec(text)[1]);
      const fds = fs.readdirSync(`/proc/${this.proc.pid}/fd`).length;
      return { rss, hwm, threads, fds };
    } catch {
      return null;
    }
  }

  async stop(signal) {
    clearInterval(this.sampler);
    const proc = this.proc;
    if (!proc) return null;
    proc.kill(signal);
    const how = await proc.exited;
    this.proc = null;
    return how;
  }

  // SIGKILL, then a start on the same port and database; returns the window
  // in which refused and reset connections are the restart's doing.
  async killAndRestart() {
    const killedAt = now();
    currentWindow = { killedAt, listeningAt: Infinity };
    windows.push(currentWindow);
    await this.stop('SIGKILL');
    const { startMs } = await this.start();
    currentWindow.listeningAt = now();
    const restart = { killedAt, listeningAt: currentWindow.listeningAt, startMs };
    this.restarts.push(restart);
    return restart;
  }
}

// Windows from a kill until one second after the new process listens: a
// connection refused or reset then is the restart's doing, not a fault.
const windows = [];
let currentWindow = null;
function inRestartWindow(t) {
  return windows.some((w) => t >= w.killedAt - 50 && t <= w.listeningAt + 1000);
}

let server = null;

// ---------------------------------------------------------------- HTTP

const NETWORK_CODES = new Set(['ECONNREFUSED', 'ECONNRESET', 'EPIPE', 'ECONNABORTED']);

function rawRequest(agent, method, pathname, body, token) {
  return new Promise((resolve, reject) => {
    const headers = { Accept: 'application/json' };
    let payload = null;
    if (body !== undefined) {
      payload = Buffer.from(JSON.stringify(body));
      headers['Content-Type'] = 'application/json';
      headers['Content-Length'] = payload.length;
    }
    if (token) headers.Cookie = `auth_session=${token}`;
    const req = http.request({ host: '127.0.0.1', port: server.port, method, path: pathname, headers, agent }, (res) => {
      const chunks = [];
      res.on('data', (chunk) => chunks.push(chunk));
      res.on('end', () => {
        const text = Buffer.concat(chunks).toString('utf8');
        let json = null;
        if (text.length) {
          try {
            json = JSON.parse(text);
          } catch {
            json = undefined;
          }
        }
        resolve({ status: res.statusCode, json, text });
      });
      res.on('error', reject);
    });
    req.setTimeout(CLIENT_TIMING.request, () => req.destroy(Object.assign(new Error('time-out'), { code: 'ETIMEDOUT' })));
    req.on('error', reject);
    if (payload) req.write(payload);
    req.end();
  });
}

// One call as a screen makes it. Returns the answer for a 2xx, null for an
// expected refusal or a connection dropped by a restart; anything else is
// counted as an error and also gives null. `expect` lists refusals that are
// part of the business (a slot taken, a decision someone else made first).
async function call(user, op, method, pathname, body, expect = []) {
  const sentAt = now();
  stats.requests++;
  const attempt = { op, sentAt, endedAt: 0, outcome: 'pending' };
  const tokenUsed = user ? user.token : adminToken;
  try {
    const answer = await rawRequest(user ? user.agent : adminAgent, method, pathname, body, tokenUsed);
    attempt.endedAt = now();
    if (answer.status >= 200 && answer.status < 300) {
      if (answer.json === undefined) {
        addError('bad body', `${op} ${answer.status} not JSON: ${answer.text.slice(0, 80)}`);
        attempt.outcome = 'error';
        return null;
      }
      stats.ok++;
      attempt.outcome = 'ok';
      return { status: answer.status, json: answer.json || {}, sentAt, ackAt: attempt.endedAt };
    }
    const message = answer.json && answer.json.error ? answer.json.error : answer.text.slice(0, 120);
    // A request that left while its user was signing out (or with the
    // session the sign-out ended) may find no session: the user's own doing.
    const signedOutMeanwhile = user && (user.signingOut || user.token !== tokenUsed);
    if (expect.includes(answer.status) || (answer.status === 401 && signedOutMeanwhile)) {
      addRefusal(op, answer.status, message);
      attempt.outcome = 'refused';
      return null;
    }
    attempt.outcome = 'error';
    addError('status', `${op} ${method} ${pathname.replace(/[0-9a-f-]{16,}/g, ':id')} -> ${answer.status} ${message}`);
    return null;
  } catch (error) {
    attempt.endedAt = now();
    attempt.outcome = 'dropped';
    const code = error.code || error.message;
    if (NETWORK_CODES.has(code) && inRestartWindow(attempt.endedAt)) {
      stats.droppedDuringRestart++;
      return null;
    }
    addError('network', `${op} ${method} ${pathname.replace(/[0-9a-f-]{16,}/g, ':id')}: ${code} at ${attempt.endedAt} ms`);
    return null;
  } finally {
    if (user && ['ticketMessage', 'ticketAnswer', 'ticketStatus'].includes(op)) user.noteAttempt(attempt, pathname);
  }
}

let adminAgent = null;
let adminToken = null;

// ---------------------------------------------------------------- the ledger

// Every acknowledged write, with the ids the server gave, checked at the end.
const ledger = {
  accounts: [], // {id, email, password (after the change)}
  bookings: new Map(), // id -> {owner, status (expected), decidedAt}
  rooms: new Map(), // id -> {owner, status}
  tickets: new Map(), // id -> {creator, statusWrites: [{status, sentAt, ackAt}], attempts: [{sentAt,endedAt,outcome,op}]}
  messages: new Map(), // id -> {ticketId, author}
  messagesRead: new Set(), // message ids acknowledged as read
  notificationsRead: new Map(), // notification id -> user email
};

// ---------------------------------------------------------------- live channels

const channelEvents = []; // {user, channel, kind: 'open'|'end', t}

class BookingChannel {
  constructor(user) {
    this.user = user;
    this.ws = null;
    this.connected = false;
    this.reconnectTimer = null;
    this.pingTimer = null;
    this.stopped = false;
  }

  connect() {
    if (this.connected || this.stopped) return;
    this.drop(); // an earlier attempt still waiting gives way
    const token = this.user.token;
    if (!token) return this.scheduleReconnect();
    const ws = new WebSocket(`ws://127.0.0.1:${server.port}/ws?sessionId=${token}`, { handshakeTimeout: CLIENT_TIMING.handshake });
    this.ws = ws;
    let ended = false;
    const end = (why) => {
      if (ended || ws !== this.ws) return;
      ended = true;
      const wasConnected = this.connected;
      this.ws = null;
      this.connected = false;
      clearInterval(this.pingTimer);
      if (wasConnected) {
        channelEvents.push({ user: this.user.index, channel: 'booking', kind: 'end', t: now() });
        this.user.judgeEnd('booking', why);
      } else {
        this.user.judgeFailedOpen('booking', why);
      }
      this.scheduleReconnect();
    };
    ws.on('open', () => {
      if (ws !== this.ws) return;
      this.connected = true;
      stats.wsOpens++;
      channelEvents.push({ user: this.user.index, channel: 'booking', kind: 'open', t: now(), signOut: this.user.signedOutAt });
      clearInterval(this.pingTimer);
      this.pingTimer = setInterval(() => {
        if (this.connected && this.ws) this.ws.send('{"type":"ping"}', () => {});
      }, CLIENT_TIMING.bookingPing);
    });
    ws.on('message', (data) => {
      if (ws === this.ws) this.user.onBookingFrame(String(data));
    });
    ws.on('unexpected-response', (_req, res) => {
      end({ status: res.statusCode });
      ws.terminate();
    });
    ws.on('error', (error) => end({ code: error.code || error.message }));
    ws.on('close', (code) => end({ close: code }));
  }

  scheduleReconnect() {
    if (this.stopped) return;
    clearTimeout(this.reconnectTimer);
    this.reconnectTimer = setTimeout(() => {
      if (!this.connected) this.connect();
    }, CLIENT_TIMING.bookingReconnect);
  }

  // Sign-out: close and let the end arm the reconnect, which finds no session.
  disconnect() {
    clearTimeout(this.reconnectTimer);
    clearInterval(this.pingTimer);
    if (this.ws) {
      this.user.closing = true;
      this.ws.close();
    }
  }

  drop() {
    if (this.ws) {
      const ws = this.ws;
      this.ws = null;
      ws.removeAllListeners();
      ws.on('error', () => {});
      ws.terminate();
    }
  }

  stop() {
    this.stopped = true;
    clearTimeout(this.reconnectTimer);
    clearInterval(this.pingTimer);
    this.drop();
    this.connected = false;
  }
}

class TicketChannel {
  constructor(user) {
    this.user = user;
    this.ws = null;
    this.connecting = false;
    this.open = false;
    this.attempts = 0;
    this.userId = null;
    this.reconnectTimer = null;
    this.heartbeatTimer = null;
    this.stopped = false;
  }

  connect(userId) {
    this.userId = userId;
    if (this.connecting || this.ws || this.stopped) return;
    this.connecting = true;
    const token = this.user.token;
    if (!token) {
      this.connecting = false;
      return; // no retry until a screen connects again
    }
    const ws = new WebSocket(`ws://127.0.0.1:${server.port}/ws?userId=${userId}`, ['websocket'], {
      handshakeTimeout: CLIENT_TIMING.handshake,
      headers: { Authorization: `Bearer ${token}`, Cookie: `auth_session=${token}` },
    });
    this.ws = ws;
    let ended = false;
    const end = (why) => {
      if (ended || ws !== this.ws) return;
      ended = true;
      const wasOpen = this.open;
      this.open = false;
      if (wasOpen) {
        channelEvents.push({ user: this.user.index, channel: 'ticket', kind: 'end', t: now() });
        this.user.judgeEnd('ticket', why);
      } else {
        this.user.judgeFailedOpen('ticket', why);
      }
      this.handleDisconnect();
    };
    ws.on('open', () => {
      if (ws !== this.ws) return;
      this.open = true;
      this.connecting = false;
      stats.wsOpens++;
      channelEvents.push({ user: this.user.index, channel: 'ticket', kind: 'open', t: now(), signOut: this.user.signedOutAt });
      clearInterval(this.heartbeatTimer);
      this.heartbeatTimer = setInterval(() => {
        if (this.open && this.ws) this.ws.send('{"type":"ping"}', (error) => { if (error) end({ code: 'heartbeat' }); });
      }, CLIENT_TIMING.ticketHeartbeat);
    });
    ws.on('message', (data) => {
      if (ws !== this.ws) return;
      let message;
      try {
        message = JSON.parse(String(data));
      } catch {
        return;
      }
      if (!message || typeof message !== 'object' || Array.isArray(message)) return;
      if (message.type !== 'pong') this.user.onTicketEvent(message);
      this.attempts = 0;
    });
    ws.on('unexpected-response', (_req, res) => {
      end({ status: res.statusCode });
      ws.terminate();
    });
    ws.on('error', (error) => end({ code: error.code || error.message }));
    ws.on('close', (code) => end({ close: code }));
  }

  handleDisconnect() {
    this.ws = null;
    this.open = false;
    this.connecting = false;
    clearInterval(this.heartbeatTimer);
    if (!this.userId || this.stopped) return;
    if (this.attempts >= CLIENT_TIMING.ticketMaxAttempts) {
      stats.ticketGaveUp++;
      return;
    }
    ++this.attempts;
    clearTimeout(this.reconnectTimer);
    this.reconnectTimer = setTimeout(() => this.connect(this.userId), CLIENT_TIMING.ticketReconnect);
  }

  stop() {
    this.stopped = true;
    clearTimeout(this.reconnectTimer);
    clearInterval(this.heartbeatTimer);
    if (this.ws) {
      const ws = this.ws;
      this.ws = null;
      ws.removeAllListeners();
      ws.on('error', () => {});
      ws.terminate();
    }
    this.open = false;
  }
}

// ---------------------------------------------------------------- dates

function isoDay(date) {
  return date.toISOString().slice(0, 10);
}

// A weekday far enough ahead that two thousand visits rarely meet.
function futureWeekday() {
  for (;;) {
    const date = new Date(Date.UTC(between(2031, 2070), between(0, 11), between(1, 28)));
    const wd = date.getUTCDay();
    if (wd !== 0 && wd !== 6) return isoDay(date);
  }
}

function roomDay() {
  const date = new Date();
  date.setDate(date.getDate() + between(1, 400));
  return `${date.getFullYear()}-${String(date.getMonth() + 1).padStart(2, '0')}-${String(date.getDate()).padStart(2, '0')}`;
}

const ROOMS = [['PHONE_BOOTH_1', 1], ['PHONE_BOOTH_2', 1], ['AGILE_SPACE', 10], ['THINKING_SPACE', 30], ['IMMERSIVE_ROOM', 15],
  ['CONFERENCE_ROOM', 20], ['PODCAST_ROOM', 4], ['GREEN_ROOM', 6]];

// ---------------------------------------------------------------- a user

function weighted(table) {
  const total = table.reduce((sum, [, weight]) => sum + weight, 0);
  let roll = Math.random() * total;
  for (const [name, weight] of table) {
    roll -= weight;
    if (roll < 0) return name;
  }
  return table[table.length - 1][0];
}

const ACTIONS = {
  USER: [['createBooking', 8], ['createRoom', 8], ['createTicket', 4], ['writeMessage', 12], ['readTicket', 8], ['typing', 4],
    ['notifications', 14], ['listBookings', 10], ['listRooms', 8], ['me', 4], ['relogin', 2], ['listTickets', 6]],
  MANAGER: [['decideBooking', 30], ['decideRoom', 20], ['createBooking', 5], ['createRoom', 5], ['notifications', 15],
    ['listBookings', 10], ['relogin', 2], ['listRooms', 5], ['createTicket', 2], ['writeMessage', 3]],
  ADMIN: [['answerTicket', 30], ['ticketStatus', 6], ['supportRead', 10], ['inbox', 3], ['decideBooking', 15], ['decideRoom', 10],
    ['notifications', 12], ['relogin', 2], ['listBookings', 5]],
};

class SimUser {
  constructor(index, account) {
    this.index = index;
    this.account = account; // {id, email, name, role, password}
    this.agent = new http.Agent({ keepAlive: true, maxSockets: 6 });
    this.token = null;
    this.booking = new BookingChannel(this);
    this.ticket = new TicketChannel(this);
    this.ownTickets = new Map(); // id -> {unreadFromSupport: Set}
    this.supportQueue = new Map(); // (admins) ticket id -> Set of creator message ids not yet read
    this.notificationIds = [];
    this.closing = false; // our own sign-out is closing the booking socket
    this.signedOutAt = -Infinity;
    this.reloader = Math.random() < 0.2; // has a booking list open that reloads on every event
    this.signingOut = false;
    this.reloading = false;
    this.running = true;
  }

  get role() { return this.account.role; }

  async signIn() {
    const answer = await call(this, 'login', 'POST', '/api/auth/login', { email: this.account.email, password: this.account.password });
    if (!answer) return false;
    this.token = answer.json.sessionCookie.value;
    return true;
  }

  startChannels() {
    this.booking.stopped = false;
    this.booking.connect();
    this.ticket.connect(this.account.id);
  }

  // A socket that ends while the server runs, and not because of our own
  // sign-out, is a fault.
  judgeEnd(channel, why) {
    const t = now();
    if (inRestartWindow(t) || this.closing || t - this.signedOutAt < 2000 || !this.running) {
      stats.wsExpectedEnds++;
      if (channel === 'booking') this.closing = false;
      return;
    }
    addError('socket end', `${channel} socket of ${this.account.email} ended: ${JSON.stringify(why)}`);
  }

  judgeFailedOpen(channel, why) {
    const t = now();
    const ownSignOut = this.closing || t - this.signedOutAt < 2000;
    if ((inRestartWindow(t) && why.code && NETWORK_CODES.has(why.code)) || !this.running || ownSignOut) {
      if (channel === 'booking') this.closing = false;
      stats.wsExpectedEnds++;
      return;
    }
    if (inRestartWindow(t) && why.close !== undefined) {
      stats.wsExpectedEnds++;
      return;
    }
    addError('socket open', `${channel} handshake of ${this.account.email} failed: ${JSON.stringify(why)}`);
  }

  onBookingFrame(text) {
    let message;
    try {
      message = JSON.parse(text);
    } catch {
      addError('frame', `booking channel sent no JSON: ${text.slice(0, 60)}`);
      return;
    }
    stats.events++;
    const data = message.data || {};
    if (message.type === 'notification' && data.id) {
      this.notificationIds.push(data.id);
      if (this.notificationIds.length > 50) this.notificationIds.shift();
    } else if (this.reloader && (message.type || '').startsWith('booking_') && data.booking && !this.reloading && !this.signingOut) {
      // My bookings reloads on every event it hears.
      this.reloading = true;
      const month = String(data.booking.date).slice(0, 7);
      call(this, 'reload', 'GET', `/api/bookings?month=${month}`).finally(() => { this.reloading = false; });
    }
  }

  onTicketEvent(message) {
    stats.events++;
    const data = message.data || {};
    if (message.type === 'ticket_message' && data.ticketId && data.author) {
      if (this.role === 'ADMIN' && data.author.id !== this.account.id && !data.isInternal) {
        // A creator wrote (or another admin answered): the ticket wants support.
        const entry = this.supportQueue.get(data.ticketId) || new Set();
        if (data.author.role !== 'ADMIN') entry.add(data.id);
        this.supportQueue.set(data.ticketId, entry);
        if (this.supportQueue.size > 100) this.supportQueue.delete(this.supportQueue.keys().next().value);
      }
      const own = this.ownTickets.get(data.ticketId);
      if (own && data.author.id !== this.account.id) own.unreadFromSupport.add(data.id);
    } else if (message.type === 'ticket_created' && this.role === 'ADMIN' && data.id) {
      this.supportQueue.set(data.id, this.supportQueue.get(data.id) || new Set());
    }
  }

  noteAttempt(attempt, pathname) {
    const match = /^\/api\/tickets\/([^/?]+)/.exec(pathname);
    if (!match) return;
    const ticket = ledger.tickets.get(match[1]);
    if (ticket) ticket.attempts.push(attempt);
  }

  async run(until) {
    // A first look at the bell, as the client does after signing in.
    await call(this, 'notifications', 'GET', '/api/notifications?limit=20&offset=0');
    while (now() < until && this.running) {
      await sleep(between(options.think[0], options.think[1]));
      if (now() >= until || !this.running) break;
      const action = weighted(ACTIONS[this.role]);
      try {
        await this[action]();
      } catch (error) {
        addError('script', `${action}: ${error.stack || error}`);
      }
    }
  }

  // ------------------------------------------------------------ actions

  async createBooking() {
    const duration = pick(['ONE_HOUR', 'TWO_HOURS']);
    const body = {
      date: futureWeekday(),
      startTime: pick(['09:00', '10:00', '14:00', '15:00']),
      duration,
      visitType: 'QUORIN_TOUR',
      engagementType: 'QUORIN_VISIT',
      requesterName: this.account.name,
      companyName: `Soak Company ${between(1, 999)}`,
      organizationName: 'Soak Org',
      organizationType: 'PROSPECT',
      expectedAttendees: 2,
      attendees: [
        { name: 'Visitor One', email: 'one@example.com', role: 'CTO' },
        { name: 'Visitor Two', email: 'two@example.com' },
      ],
    };
    const answer = await call(this, 'createBooking', 'POST', '/api/bookings', body, [409]);
    if (!answer) return;
    const id = answer.json.id;
    if (!id || answer.json.status !== 'CREATED') return addError('contract', `new booking answered ${JSON.stringify(answer.json).slice(0, 100)}`);
    ledger.bookings.set(id, { owner: this.account.id, status: 'CREATED' });
  }

  async decideBooking() {
    const list = await call(this, 'pendingBookings', 'GET', '/api/bookings?status=CREATED,UNDER_REVIEW');
    if (!list) return;
    const pending = list.json.bookings || [];
    if (!pending.length) return;
    const booking = pick(pending.slice(0, 20));
    const approve = Math.random() < 0.8;
    const answer = approve
      ? await call(this, 'approveBooking', 'POST', `/api/bookings/${booking.id}/approve`, {}, [409])
      : await call(this, 'rejectBooking', 'POST', `/api/bookings/${booking.id}/reject`, { rejectionReason: 'Soak: the venue is busy that day.' }, [409]);
    if (!answer) return;
    const expected = approve ? 'APPROVED' : 'NOT_APPROVED';
    if (answer.json.status !== expected) return addError('contract', `decision answered status ${answer.json.status}`);
    const entry = ledger.bookings.get(booking.id) || { owner: booking.createdById };
    entry.status = expected;
    ledger.bookings.set(booking.id, entry);
  }

  async createRoom() {
    const [room, capacity] = pick(ROOMS);
    const start = between(8, 18);
    const body = {
      room,
      date: roomDay(),
      startTime: `${String(start).padStart(2, '0')}:00`,
      endTime: `${String(start + between(1, 2)).padStart(2, '0')}:00`,
      purpose: `Soak meeting ${between(1, 9999)}`,
      attendees: between(1, capacity),
    };
    const answer = await call(this, 'createRoom', 'POST', '/api/rooms', body, [409]);
    if (!answer) return;
    const id = answer.json.id;
    if (!id || answer.json.status !== 'PENDING') return addError('contract', `new room booking answered ${JSON.stringify(answer.json).slice(0, 100)}`);
    ledger.rooms.set(id, { owner: this.account.id, status: 'PENDING' });
  }

  async decideRoom() {
    const list = await call(this, 'pendingRooms', 'GET', '/api/rooms?status=PENDING');
    if (!list) return;
    const pending = list.json.bookings || [];
    if (!pending.length) return;
    const record = pick(pending.slice(0, 20));
    const approve = Math.random() < 0.75;
    const answer = approve
      ? await call(this, 'approveRoom', 'POST', `/api/rooms/${record.id}/approve`, {}, [409])
      : await call(this, 'rejectRoom', 'POST', `/api/rooms/${record.id}/reject`, { rejectionReason: 'Soak: taken.' }, [409]);
    if (!answer) return;
    const expected = approve ? 'APPROVED' : 'REJECTED';
    if (answer.json.status !== expected) return addError('contract', `room decision answered status ${answer.json.status}`);
    const entry = ledger.rooms.get(record.id) || { owner: record.bookedBy && record.bookedBy.id };
    entry.status = expected;
    ledger.rooms.set(record.id, entry);
  }

  async createTicket() {
    const body = {
      title: `Soak ticket of ${this.account.email} #${between(1, 99999)}`,
      description: 'The soak run wants to know something about the venue.',
      category: pick(['BUG', 'QUESTION', 'FEATURE_REQUEST', 'IMPROVEMENT', 'OTHER']),
      priority: pick(['LOW', 'MEDIUM', 'HIGH', 'URGENT']),
      platform: 'LINUX',
      deviceInfo: { os: 'Linux', app: 'soak' },
    };
    const answer = await call(this, 'ticketCreate', 'POST', '/api/tickets', body);
    if (!answer) return;
    const id = answer.json.id;
    if (!id) return addError('contract', 'a new ticket came without id');
    ledger.tickets.set(id, { creator: this.account.id, statusWrites: [], attempts: [] });
    this.ownTickets.set(id, { unreadFromSupport: new Set() });
    this.ticket.connect(this.account.id); // the ticket screens connect when they start
  }

  ownTicketId() {
    const ids = [...this.ownTickets.keys()];
    return ids.length ? pick(ids) : null;
  }

  async writeMessage() {
    const id = this.ownTicketId();
    if (!id) return this.createTicket();
    this.ticket.connect(this.account.id);
    const answer = await call(this, 'ticketMessage', 'POST', `/api/tickets/${id}/messages`, { content: `More detail ${between(1, 1e6)}` }, [409]);
    if (!answer) return;
    ledger.messages.set(answer.json.id, { ticketId: id, author: this.account.id });
  }

  async readTicket() {
    const id = this.ownTicketId();
    if (!id) return this.listTickets();
    this.ticket.connect(this.account.id);
    const answer = await call(this, 'ticketGet', 'GET', `/api/tickets/${id}`);
    if (!answer) return;
    const unread = (answer.json.messages || []).filter((m) => m.author && m.author.id !== this.account.id && !m.readAt).map((m) => m.id);
    if (!unread.length) return;
    const read = await call(this, 'ticketRead', 'POST', `/api/tickets/${id}/read`, { messageIds: unread });
    if (!read) return;
    for (const messageId of unread) ledger.messagesRead.add(messageId);
  }

  async typing() {
    const id = this.ownTicketId();
    if (!id) return;
    await call(this, 'ticketTyping', 'POST', `/api/tickets/${id}/typing`, { isTyping: true });
    await sleep(1500);
    await call(this, 'ticketTyping', 'POST', `/api/tickets/${id}/typing`, { isTyping: false });
  }

  async listTickets() {
    this.ticket.connect(this.account.id);
    await call(this, 'ticketList', 'GET', '/api/tickets');
  }

  async inbox() {
    this.ticket.connect(this.account.id);
    const answer = await call(this, 'ticketInbox', 'GET', '/api/tickets');
    if (!answer || !Array.isArray(answer.json.data || answer.json)) return;
  }

  async answerTicket() {
    this.ticket.connect(this.account.id);
    const ids = [...this.supportQueue.keys()];
    if (!ids.length) return this.inbox();
    const id = pick(ids.slice(-30));
    const internal = Math.random() < 0.1;
    const answer = await call(this, 'ticketAnswer', 'POST', `/api/tickets/${id}/messages`,
      { content: internal ? 'Internal: looking into it.' : `Support answer ${between(1, 1e6)}`, isInternal: internal }, [409]);
    if (!answer) {
      this.supportQueue.delete(id);
      return;
    }
    ledger.messages.set(answer.json.id, { ticketId: id, author: this.account.id });
  }

  async supportRead() {
    const entries = [...this.supportQueue.entries()].filter(([, unread]) => unread.size);
    if (!entries.length) return this.answerTicket();
    const [id, unread] = pick(entries);
    const messageIds = [...unread];
    const answer = await call(this, 'ticketRead', 'POST', `/api/tickets/${id}/read`, { messageIds });
    if (!answer) return;
    unread.clear();
    for (const messageId of messageIds) ledger.messagesRead.add(messageId);
  }

  async ticketStatus() {
    const ids = [...this.supportQueue.keys()];
    if (!ids.length) return;
    const id = pick(ids);
    const status = pick(['IN_PROGRESS', 'WAITING_USER', 'RESOLVED', 'CLOSED', 'OPEN']);
    const entry = ledger.tickets.get(id);
    const answer = await call(this, 'ticketStatus', 'PATCH', `/api/tickets/${id}`, { status });
    if (!answer || !entry) return;
    entry.statusWrites.push({ status, sentAt: answer.sentAt, ackAt: answer.ackAt });
    if (status === 'RESOLVED' || status === 'CLOSED') this.supportQueue.delete(id);
  }

  async notifications() {
    const answer = await call(this, 'notifications', 'GET', '/api/notifications?isRead=false&limit=20&offset=0');
    if (!answer) return;
    const list = answer.json.notifications || [];
    if (!list.length) return;
    const roll = Math.random();
    if (roll < 0.6) {
      const note = pick(list);
      const read = await call(this, 'notificationRead', 'PATCH', `/api/notifications/${note.id}/read`, {});
      if (read) ledger.notificationsRead.set(note.id, this.account.email);
    } else if (roll < 0.8) {
      const all = await call(this, 'notificationsAllRead', 'POST', '/api/notifications/mark-all-read', {});
      if (all) for (const note of list) ledger.notificationsRead.set(note.id, this.account.email);
    }
  }

  async listBookings() {
    const date = new Date();
    date.setMonth(date.getMonth() + between(0, 2));
    await call(this, 'listBookings', 'GET', `/api/bookings?month=${date.toISOString().slice(0, 7)}`);
  }

  async listRooms() {
    await call(this, 'listRooms', 'GET', '/api/rooms');
    await call(this, 'roomAvailability', 'GET', `/api/rooms/availability/${roomDay()}`);
  }

  async me() {
    await call(this, 'me', 'GET', '/api/auth/me');
  }

  // Sign out and in again: the booking channel closes and opens with the new
  // session; the ticket screens open their channel again.
  async relogin() {
    this.signedOutAt = now(); // the server may close our sockets before its answer arrives
    this.signingOut = true;
    try {
      // Signing out forgets the session whatever the server answered.
      await call(this, 'logout', 'POST', '/api/auth/logout', {});
      this.signedOutAt = now();
      this.token = null;
      this.booking.disconnect();
      await sleep(between(500, 3000));
      // A sign-in that a restart dropped is tried again, as a person would.
      for (let tries = 0; !(await this.signIn()); ++tries) {
        if (tries >= 10) return addError('sign-in', `${this.account.email} could not sign in again`);
        await sleep(2000);
      }
    } finally {
      this.signingOut = false;
    }
    this.booking.connect();
    this.ticket.connect(this.account.id);
  }
}

// ---------------------------------------------------------------- set-up

async function pool(items, width, work) {
  let next = 0;
  const workers = Array.from({ length: width }, async () => {
    while (next < items.length) await work(items[next++]);
  });
  await Promise.all(workers);
}

function strongPassword() {
  return `Soak${between(100000, 999999)}#${Math.random().toString(36).slice(2, 8)}`;
}

async function createAccounts(count) {
  const roles = Array.from({ length: count }, (_, i) => (i < count * 0.05 ? 'ADMIN' : i < count * 0.15 ? 'MANAGER' : 'USER'));
  const accounts = [];
  await pool(roles.map((role, i) => ({ role, i })), 8, async ({ role, i }) => {
    const email = `soak${String(i).padStart(3, '0')}`;
    const created = await call(null, 'createAccount', 'POST', '/api/auth/users', { name: `Soak Person ${i}`, nickname: email, role });
    if (!created) throw new Error(`could not create ${email}`);
    const account = { id: created.json.user.id, email, name: created.json.user.name, role, password: 'Lumo@507' };
    // First sign-in with the initial password, then the change it asks for.
    const user = new SimUser(i, account);
    if (!(await user.signIn())) throw new Error(`could not sign in ${email}`);
    const password = strongPassword();
    const changed = await call(user, 'changePassword', 'POST', '/api/auth/me/change-password', { currentPassword: account.password, newPassword: password });
    if (!changed) throw new Error(`could not change the password of ${email}`);
    account.password = password;
    ledger.accounts.push({ id: account.id, email, password });
    accounts.push(user);
  });
  accounts.sort((a, b) => a.index - b.index);
  return accounts;
}

async function adminSignIn(dataDir) {
  const demo = JSON.parse(fs.readFileSync(path.join(dataDir, 'demo-accounts.json'), 'utf8'));
  const admin = demo.find((a) => a.email === 'admin');
  adminAgent = new http.Agent({ keepAlive: true, maxSockets: 8 });
  adminToken = null;
  const answer = await call(null, 'adminLogin', 'POST', '/api/auth/login', { email: 'admin', password: admin.password });
  if (!answer) throw new Error('the demo admin could not sign in');
  adminToken = answer.json.sessionCookie.value;
}

// ---------------------------------------------------------------- checks

function integrityCheck(dbFile) {
  const script = 'import sqlite3,sys; c=sqlite3.connect(sys.argv[1]); print(";".join(r[0] for r in c.execute("PRAGMA integrity_check")))';
  return execFileSync('python3', ['-c', script, dbFile], { encoding: 'utf8' }).trim();
}

async function verifyLedger(users) {
  const problems = [];
  const miss = (what) => { if (problems.length < 30) log('LOST', what); problems.push(what); };
  let checked = 0;

  const accounts = await call(null, 'verify', 'GET', '/api/auth/users');
  const known = new Set((accounts.json.users || []).map((u) => u.id));
  for (const account of ledger.accounts) {
    checked++;
    if (!known.has(account.id)) miss(`account ${account.email} is gone`);
  }
  // Every changed password still signs in (the change was acknowledged).
  await pool(ledger.accounts, 4, async (account) => {
    checked++;
    const agent = new http.Agent({ keepAlive: false });
    const answer = await rawRequest(agent, 'POST', '/api/auth/login', { email: account.email, password: account.password });
    if (answer.status !== 200) miss(`${account.email} does not sign in with its changed password (${answer.status})`);
  });

  const bookings = await call(null, 'verify', 'GET', '/api/bookings');
  const byId = new Map((bookings.json.bookings || []).map((b) => [b.id, b]));
  for (const [id, expected] of ledger.bookings) {
    checked++;
    const found = byId.get(id);
    if (!found) miss(`booking ${id} is gone`);
    else if (found.status !== expected.status) miss(`booking ${id} is ${found.status}, acknowledged ${expected.status}`);
    else if (expected.owner && found.createdById !== expected.owner) miss(`booking ${id} changed owner`);
  }

  const rooms = await call(null, 'verify', 'GET', '/api/rooms?status=PENDING,APPROVED,REJECTED,CANCELLED');
  const roomsById = new Map((rooms.json.bookings || []).map((b) => [b.id, b]));
  for (const [id, expected] of ledger.rooms) {
    checked++;
    const found = roomsById.get(id);
    if (!found) miss(`room booking ${id} is gone`);
    else if (found.status !== expected.status) miss(`room booking ${id} is ${found.status}, acknowledged ${expected.status}`);
  }

  const tickets = await call(null, 'verify', 'GET', '/api/tickets');
  const ticketList = tickets.json.data || tickets.json;
  const ticketsById = new Map(ticketList.map((t) => [t.id, t]));
  const messagesById = new Map();
  for (const ticket of ticketList) for (const message of ticket.messages || []) messagesById.set(message.id, message);
  let statusChecked = 0;
  for (const [id, expected] of ledger.tickets) {
    checked++;
    const found = ticketsById.get(id);
    if (!found) {
      miss(`ticket ${id} is gone`);
      continue;
    }
    // The last acknowledged status change is the ticket's status when every
    // other write to the ticket (acknowledged or not) ended before it began.
    const last = expected.statusWrites[expected.statusWrites.length - 1];
    if (last) {
      const others = expected.attempts.filter((a) => a.op !== 'ticketStatus' || a.sentAt !== last.sentAt);
      if (others.every((a) => a.endedAt && a.endedAt < last.sentAt)) {
        statusChecked++;
        checked++;
        if (found.status !== last.status) miss(`ticket ${id} is ${found.status}, acknowledged ${last.status}`);
      }
    }
  }
  for (const [id, expected] of ledger.messages) {
    checked++;
    const found = messagesById.get(id);
    if (!found) miss(`message ${id} of ticket ${expected.ticketId} is gone`);
    else if (found.ticketId !== expected.ticketId) miss(`message ${id} moved`);
  }
  for (const id of ledger.messagesRead) {
    checked++;
    const found = messagesById.get(id);
    if (!found) miss(`read message ${id} is gone`);
    else if (!found.readAt) miss(`message ${id} was acknowledged read but has no readAt`);
  }

  // Notifications marked read, per owner, through the owner's own session.
  const readByUser = new Map();
  for (const [id, email] of ledger.notificationsRead) {
    if (!readByUser.has(email)) readByUser.set(email, new Set());
    readByUser.get(email).add(id);
  }
  await pool([...readByUser.entries()], 4, async ([email, ids]) => {
    const user = users.find((u) => u.account.email === email);
    const agent = new http.Agent({ keepAlive: true });
    const login = await rawRequest(agent, 'POST', '/api/auth/login', { email, password: user.account.password });
    const token = login.json.sessionCookie.value;
    const read = new Set();
    for (let offset = 0; ; offset += 100) {
      const page = await rawRequest(agent, 'GET', `/api/notifications?isRead=true&limit=100&offset=${offset}`, undefined, token);
      const list = page.json.notifications || [];
      for (const note of list) read.add(note.id);
      if (list.length < 100) break;
    }
    for (const id of ids) {
      checked++;
      if (!read.has(id)) miss(`notification ${id} of ${email} was acknowledged read but is not`);
    }
  });
  return { checked, problems, statusChecked, tickets: ticketList.length, messages: messagesById.size, bookings: byId.size, rooms: roomsById.size };
}

// ---------------------------------------------------------------- reconnect figures

// For each restart, each socket the kill ended: the time to its next open,
// from the kill and from the moment the new process listened.
function reconnectFigures(restarts) {
  const perRestart = [];
  const all = [];
  for (const restart of restarts) {
    const delays = [];
    let missing = 0;
    const ends = channelEvents.filter((e) => e.kind === 'end' && e.t >= restart.killedAt - 50 && e.t <= restart.killedAt + 2000);
    for (const end of ends) {
      const open = channelEvents.find((e) => e.kind === 'open' && e.user === end.user && e.channel === end.channel && e.t > end.t);
      if (!open) {
        missing++;
        continue;
      }
      // A user who signed out around the restart waits for their own sign-in,
      // not for the reconnect policy: counted apart.
      const signedOut = open.signOut >= restart.killedAt - 4000;
      delays.push({ user: end.user, channel: end.channel, fromKill: open.t - restart.killedAt, fromListen: open.t - restart.listeningAt, signedOut });
    }
    perRestart.push({ restart, ends: ends.length, missing, delays });
    all.push(...delays);
  }
  return { perRestart, all };
}

function quantiles(values) {
  if (!values.length) return { n: 0 };
  const sorted = [...values].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * (sorted.length - 1)))];
  return { n: sorted.length, min: sorted[0], p50: at(0.5), p95: at(0.95), p99: at(0.99), max: sorted[sorted.length - 1] };
}

const fmt = (q) => (q.n ? `n=${q.n} min ${q.min} p50 ${q.p50} p95 ${q.p95} p99 ${q.p99} max ${q.max} ms` : 'n=0');

// ---------------------------------------------------------------- main

async function main() {
  const dataDir = options.dataDir || fs.mkdtempSync(path.join(os.tmpdir(), 'nimbrel-soak-'));
  fs.mkdirSync(dataDir, { recursive: true });
  server = new ServerProcess(options.server, dataDir);
  await server.start();
  const startStatus = server.status();
  server.rss.startKb = startStatus.rss;
  log(`server pid ${server.proc.pid} on port ${server.port}, data ${dataDir}, RSS at start ${server.rss.startKb} KiB, fds ${startStatus.fds}`);

  await adminSignIn(dataDir);
  const setupStart = now();
  const users = await createAccounts(options.users);
  log(`${users.length} accounts created, signed in and their passwords changed in ${((now() - setupStart) / 1000).toFixed(1)} s`);
  for (const user of users) user.startChannels();
  await sleep(3000);
  const openAfterSetup = users.filter((u) => u.booking.connected).length + users.filter((u) => u.ticket.open).length;
  server.rss.afterSetupKb = server.status().rss;
  log(`${openAfterSetup} sockets open; RSS ${server.rss.afterSetupKb} KiB; load for ${options.minutes} min` +
    (options.restartEvery ? `, SIGKILL and restart every ${options.restartEvery} s` : ''));

  const loadStart = now();
  const until = loadStart + options.minutes * 60000;
  const requestsAtStart = stats.requests;
  const loops = users.map((user) => user.run(until));

  let restarter = null;
  let restarting = Promise.resolve();
  if (options.restartEvery > 0) {
    restarter = setInterval(() => {
      if (now() > until - 5000) return;
      restarting = server.killAndRestart().then((r) => {
        log(`restart ${server.restarts.length}: killed at ${(r.killedAt / 1000).toFixed(1)} s, listening again after ${r.listeningAt - r.killedAt} ms`);
      }, (error) => addError('restart', String(error)));
    }, options.restartEvery * 1000);
  }
  // Half-way between restarts, so the counts are never read during one.
  await sleep(Math.min(15000, options.minutes * 30000));
  const progress = setInterval(() => {
    const status = server.status() || {};
    const booking = users.filter((u) => u.booking.connected).length;
    const ticket = users.filter((u) => u.ticket.open).length;
    log(`requests ${stats.requests - requestsAtStart} (${stats.errors.length} errors), sockets booking ${booking} ticket ${ticket}, ` +
      `server RSS ${status.rss} KiB fds ${status.fds} threads ${status.threads}`);
  }, 30000);

  await Promise.all(loops);
  clearInterval(restarter);
  await restarting;
  clearInterval(progress);
  const loadSeconds = (now() - loadStart) / 1000;
  // Sockets still reconnecting after the last restart get their time.
  const lastRestart = server.restarts[server.restarts.length - 1];
  if (lastRestart && now() - lastRestart.listeningAt < 10000) await sleep(10000 - (now() - lastRestart.listeningAt));
  const endStatus = server.status();
  server.rss.endKb = endStatus.rss;
  const bookingOpen = users.filter((u) => u.booking.connected).length;
  const ticketOpen = users.filter((u) => u.ticket.open).length;
  const ticketIdle = users.filter((u) => !u.ticket.open && !u.ticket.connecting && !u.ticket.ws).length;
  for (const user of users) {
    user.running = false;
    user.booking.stop();
    user.ticket.stop();
    user.agent.destroy();
  }
  adminAgent.destroy();
  await sleep(1500);
  const afterClose = server.status();

  // The database as the last process left it: SIGKILL after the restarts, a
  // normal stop otherwise. Then a new process answers for the ledger.
  const finalStop = options.restartEvery > 0 ? 'SIGKILL' : 'SIGTERM';
  const stopped = await server.stop(finalStop);
  const integrity = integrityCheck(path.join(dataDir, 'scheduler.db'));
  await server.start();
  await adminSignIn(dataDir);
  const verification = await verifyLedger(users);
  await server.stop('SIGTERM');

  const reconnect = reconnectFigures(server.restarts);
  const policy = reconnect.all.filter((d) => !d.signedOut);
  const fromListen = policy.map((d) => d.fromListen);
  const fromKill = policy.map((d) => d.fromKill);
  const late = policy.filter((d) => d.fromListen > 6000);
  const signedOutAround = reconnect.all.filter((d) => d.signedOut);
  const missing = reconnect.perRestart.reduce((sum, r) => sum + r.missing, 0);
  const refusals = [...stats.expectedRefusals.entries()].sort((a, b) => b[1] - a[1]);

  const lines = [];
  const say = (line) => { lines.push(line); console.log(line); };
  say('');
  say(`==== soak: ${users.length} users, ${loadSeconds.toFixed(0)} s of load` + (options.restartEvery ? `, ${server.restarts.length} SIGKILL restarts (every ${options.restartEvery} s)` : ', no restarts'));
  say(`requests: ${stats.requests} (${(stats.requests / loadSeconds).toFixed(1)}/s over the load), 2xx ${stats.ok}, live events received ${stats.events}`);
  say(`ERRORS (anything but refused/reset connections during restarts): ${stats.errors.length}`);
  for (const error of stats.errors.slice(0, 15)) say(`  ${(error.t / 1000).toFixed(1)} s ${error.kind}: ${error.detail}`);
  say(`connections refused or reset during restarts: ${stats.droppedDuringRestart} requests, ${stats.wsExpectedEnds} socket ends or failed opens (restarts and own sign-outs)`);
  say(`expected refusals (business rules): ${refusals.reduce((s, [, n]) => s + n, 0)}`);
  for (const [key, n] of refusals.slice(0, 8)) say(`  ${n} × ${key}`);
  say(`acknowledged writes: ${ledger.accounts.length} accounts, ${ledger.bookings.size} bookings, ${ledger.rooms.size} room bookings, ` +
    `${ledger.tickets.size} tickets, ${ledger.messages.size} messages, ${ledger.messagesRead.size} messages read, ${ledger.notificationsRead.size} notifications read`);
  say(`ledger check after the final ${finalStop} and a new start: ${verification.checked} checks (${verification.statusChecked} ticket statuses determinate), LOST or WRONG: ${verification.problems.length}`);
  for (const problem of verification.problems.slice(0, 10)) say(`  ${problem}`);
  say(`server holds: ${verification.bookings} bookings, ${verification.rooms} room bookings, ${verification.tickets} tickets, ${verification.messages} messages`);
  say(`PRAGMA integrity_check: ${integrity} (final stop ${finalStop}: ${JSON.stringify(stopped)})`);
  say(`server RSS: start ${server.rss.startKb} KiB, after set-up ${server.rss.afterSetupKb} KiB, end of load ${server.rss.endKb} KiB, ` +
    `after closing the sockets ${afterClose.rss} KiB, peak sampled ${server.rss.peakKb} KiB (peak VmHWM of a process ${server.rss.peakHwmKb} KiB); ` +
    `fds at start ${startStatus.fds}, at end ${endStatus.fds}, after every client closed ${afterClose.fds}`);
  say(`sockets open at the end: booking ${bookingOpen}/${users.length}, ticket ${ticketOpen}/${users.length} (idle after giving up: ${ticketIdle}, gave up ${stats.ticketGaveUp} times)`);
  if (options.restartEvery) {
    const starts = server.restarts.map((r) => r.listeningAt - r.killedAt);
    say(`restarts: ${server.restarts.length}, kill to listening ${fmt(quantiles(starts))}`);
    say(`reconnects after restarts: ${reconnect.all.length} of ${reconnect.all.length + missing} sockets the kills ended (${missing} never came back)`);
    say(`  sockets of users who signed out around the restart (back after their own sign-in): ${signedOutAround.length}, ` +
      `${fmt(quantiles(signedOutAround.map((d) => d.fromListen)))} from the restart`);
    say(`  every other socket, from the restart (listening): ${fmt(quantiles(fromListen))}`);
    say(`  from the kill:               ${fmt(quantiles(fromKill))}`);
    say(`  booking channel from restart: ${fmt(quantiles(policy.filter((d) => d.channel === 'booking').map((d) => d.fromListen)))}`);
    say(`  ticket channel from restart:  ${fmt(quantiles(policy.filter((d) => d.channel === 'ticket').map((d) => d.fromListen)))}`);
    say(`  later than 6 s after the restart: ${late.length}`);
    for (const d of late.slice(0, 10)) say(`    soak${String(d.user).padStart(3, '0')} ${d.channel} ${d.fromListen} ms`);
    for (const r of reconnect.perRestart) {
      const q = quantiles(r.delays.filter((d) => !d.signedOut).map((d) => d.fromListen));
      say(`  restart at ${(r.restart.killedAt / 1000).toFixed(1)} s: up after ${r.restart.listeningAt - r.restart.killedAt} ms, ${r.ends} sockets ended, back ${q.n}, max ${q.max} ms after listening`);
    }
  }
  if (options.report) fs.writeFileSync(options.report, lines.join('\n') + '\n');
  const failed = stats.errors.length || verification.problems.length || integrity !== 'ok' || late.length || missing;
  process.exit(failed ? 1 : 0);
}

main().catch((error) => {
  console.error(error.stack || error);
  if (server && server.proc) server.proc.kill('SIGKILL');
  process.exit(2);
});
