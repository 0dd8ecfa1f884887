// The peer of tests/bench/server_rates.sh: Express with better-sqlite3 reading
// the nimbrel-server's own database file and answering
// GET /api/bookings?month=yyyy-MM the way the server does: the session from
// the auth_session cookie (or a Bearer token) looked up by its SHA-256, the
// account, the bookings that touch the month (everyone's for MANAGER and
// ADMIN, their own for USER) with their attendees, as the same JSON text.
// GET /api/version/current answers a fixed document (the file given).
//
//   node server_rates_peer.mjs DATABASE PORT [VERSION_JSON_FILE]
import express from 'express';
import Database from 'better-sqlite3';
import { createHash } from 'node:crypto';
import { readFileSync } from 'node:fs';

const [databasePath, portText, versionFile] = process.argv.slice(2);
const db = new Database(databasePath, { fileMustExist: true });
db.pragma('journal_mode = WAL');
db.pragma('busy_timeout = 5000');
db.pragma('foreign_keys = ON');

const idleMs = 480 * 60 * 1000;
const maxMs = 168 * 3600 * 1000;
const touchStepMs = Math.min(60000, idleMs / 20);

// Kept by the server (text, only when set), then the record's fields with how
// a stored cell reads back, then the revision: the order of the keys.
const serverColumns = ['id', 'status', 'createdById', 'createdAt', 'updatedAt', 'approvedAt', 'approvedById',
  'rejectionReason', 'rejectedAt', 'rejectedById', 'editRequestMessage', 'rescheduleRequestMessage',
  'cancellationReason', 'cancelledAt', 'cancelledById'];
const bookingFields = [
  ['date', 'date'], ['endDate', 'date'], ['startTime', 'text'], ['duration', 'text'], ['visitType', 'text'],
  ['totalDays', 'integer'], ['bufferBefore', 'integer'], ['bufferAfter', 'integer'], ['prepStartDate', 'date'],
  ['engagementType', 'text'], ['requesterName', 'text'], ['employeeId', 'text'], ['vertical', 'text'],
  ['organizationName', 'text'], ['organizationType', 'text'], ['organizationTypeOther', 'text'],
  ['organizationDescription', 'text'], ['objectiveInterest', 'text'], ['targetAudience', 'json'],
  ['questionnaireAnswers', 'json'], ['requiresAlignmentCall', 'flag'], ['accountName', 'text'],
  ['companyName', 'text'], ['companySector', 'text'], ['companyVertical', 'text'], ['companySize', 'text'],
  ['contactName', 'text'], ['contactEmail', 'text'], ['contactPhone', 'text'], ['contactPosition', 'text'],
  ['venue', 'text'], ['expectedAttendees', 'integer'], ['overallTheme', 'text'], ['lastInnovationDay', 'date'],
  ['eventType', 'text'], ['partnerName', 'text'], ['dealStatus', 'text'], ['attachHeadApproval', 'flag'],
  ['attachments', 'json'], ['interestArea', 'text'], ['businessGoal', 'text'], ['additionalNotes', 'text'],
];
const attendeeFields = [
  ['name', 'text'], ['email', 'text'], ['role', 'text'], ['zelvanSupporter', 'text'],
  ['understandingOfZelvan', 'text'], ['focusAreas', 'text'], ['yearsWorkingWithZelvan', 'integer'],
  ['position', 'text'], ['educationalQualification', 'text'], ['careerBackground', 'text'],
  ['linkedinProfile', 'text'], ['photoUrl', 'text'],
];

const q = (name) => `"${name}"`;
const bookingSelect = [...serverColumns.map((c) => `b.${q(c)}`), ...bookingFields.map(([k]) => `b.${q(k)}`),
  'b.revision'].join(', ');
const attendeeSelect = ['a.id', 'a.bookingId', ...attendeeFields.map(([k]) => `a.${q(k)}`)].join(', ');

const findSession = db.prepare('SELECT user_id, created_at, last_seen_at FROM sessions WHERE token_hash = ?');
const closeSession = db.prepare('DELETE FROM sessions WHERE token_hash = ?');
const touchSession = db.prepare('UPDATE sessions SET last_seen_at = ? WHERE token_hash = ?');
const longestStay = db.prepare('SELECT longest FROM list_changes WHERE id = 1').pluck();
const findUser = db.prepare(
  'SELECT id, email, name, role, roles, avatar_url, must_change_password, created_at, password_hash FROM users WHERE id = ?');

// Statements by the shape of their filter, prepared once.
const statements = new Map();
function queriesFor(statusCount, withOwner, bounded) {
  const key = `${statusCount}:${withOwner}:${bounded}`;
  let found = statements.get(key);
  if (found) return found;
  // Parameters in order: the first day of the next month, the month's first
  // day, the earliest first day a booking of the month can have (as the
  // server reads it: the longest stay before the month), the statuses, the
  // owner.
  let where = 'b."date" < ? AND COALESCE(b.endDate, b."date") >= ?';
  if (bounded) where += ' AND b."date" >= ?';
  if (statusCount > 0) where += ` AND b.status IN (${new Array(statusCount).fill('?').join(', ')})`;
  if (withOwner) where += ' AND b.createdById = ?';
  found = {
    bookings: db.prepare(`SELECT ${bookingSelect} FROM bookings b WHERE ${where} ORDER BY b."date", b.startTime, b.createdAt`).raw(),
    people: db.prepare(`SELECT ${attendeeSelect} FROM booking_attendees a JOIN bookings b ON b.id = a.bookingId WHERE ${where}`
      + ' ORDER BY a.bookingId, a.sortOrder').raw(),
  };
  statements.set(key, found);
  return found;
}

function parsed(text) {
  try {
    return JSON.parse(text);
  } catch {
    return null;
  }
}

function cell(kind, value) {
  switch (kind) {
    case 'integer': return Number(value);
    case 'flag': return value !== 0;
    case 'date': return `${value}T00:00:00.000Z`;
    case 'json': return parsed(value);
    default: return value;
  }
}

function tokenOf(request) {
  const cookies = request.headers.cookie;
  if (cookies) {
    for (const part of cookies.split(';')) {
      const eq = part.indexOf('=');
      if (eq > 0 && part.slice(0, eq).trim() === 'auth_session') return part.slice(eq + 1).trim();
    }
  }
  const authorization = request.headers.authorization;
  if (authorization && authorization.startsWith('Bearer ')) return authorization.slice(7).trim();
  return null;
}

function unauthorized(response, message) {
  response.status(401).json({ error: message });
}

const app = express();

app.get('/api/bookings', (request, response) => {
  const token = tokenOf(request);
  if (!token) return unauthorized(response, 'You are not signed in. Please sign in to continue.');
  const hash = createHash('sha256').update(token).digest('hex');
  const session = findSession.get(hash);
  if (!session) return unauthorized(response, 'Your session is no longer valid. Please sign in again.');
  const now = Date.now();
  if (now - session.created_at >= maxMs || now - session.last_seen_at >= idleMs) {
    closeSession.run(hash);
    return unauthorized(response, 'Your session has expired. Please sign in again.');
  }
  const user = findUser.get(session.user_id);
  if (!user) return unauthorized(response, 'Your session is no longer valid. Please sign in again.');
  if (now - session.last_seen_at > touchStepMs) touchSession.run(now, hash);

  const month = request.query.month;
  if (typeof month !== 'string' || !/^\d{4}-(0[1-9]|1[0-2])$/.test(month))
    return response.status(400).json({ error: 'month' });
  const y = Number(month.slice(0, 4));
  const m = Number(month.slice(5, 7));
  const next = m === 12 ? `${String(y + 1).padStart(4, '0')}-01-01` : `${month.slice(0, 4)}-${String(m + 1).padStart(2, '0')}-01`;
  const args = [next, `${month}-01`];
  const longest = longestStay.get();
  const bounded = longest >= 0 && longest <= 36600;
  if (bounded) args.push(new Date(Date.UTC(y, m - 1, 1) - longest * 86400000).toISOString().slice(0, 10));
  const wanted = typeof request.query.status === 'string' ? request.query.status.split(',').map((s) => s.trim()) : [];
  args.push(...wanted);
  const staff = user.role === 'ADMIN' || user.role === 'MANAGER';
  if (!staff) args.push(user.id);
  const { bookings: bookingQuery, people: peopleQuery } = queriesFor(wanted.length, !staff, bounded);

  const list = [];
  const byId = new Map();
  for (const row of bookingQuery.all(...args)) {
    const booking = {};
    let column = 0;
    for (const name of serverColumns) {
      if (row[column] !== null) booking[name] = row[column];
      ++column;
    }
    for (const [key, kind] of bookingFields) {
      if (row[column] !== null) booking[key] = cell(kind, row[column]);
      ++column;
    }
    booking.revision = Number(row[column]);
    booking.attendees = [];
    list.push(booking);
    byId.set(booking.id, booking);
  }
  if (list.length > 0) {
    for (const row of peopleQuery.all(...args)) {
      const booking = byId.get(row[1]);
      if (!booking) continue;
      const attendee = { id: row[0] };
      let column = 2;
      for (const [key, kind] of attendeeFields) {
        if (row[column] !== null) attendee[key] = cell(kind, row[column]);
        ++column;
      }
      booking.attendees.push(attendee);
    }
  }
  response.type('application/json').send(JSON.stringify({ bookings: list }));
});

if (versionFile) {
  const version = readFileSync(versionFile, 'utf8');
  app.get('/api/version/current', (request, response) => {
    response.type('application/json').send(version);
  });
}

const server = app.listen(Number(portText), '127.0.0.1', () => {
  console.log(`peer listening on http://127.0.0.1:${server.address().port}`);
});
process.on('SIGTERM', () => server.close(() => process.exit(0)));
