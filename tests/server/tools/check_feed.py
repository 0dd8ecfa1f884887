#!/usr/bin/python3
"""Reads calendar documents of the server with a real iCalendar parser
(Debian's python3-icalendar) and checks them.

  check_feed.py feed FILE EXPECTED.json
      FILE is a served feed. EXPECTED: {"zone", "calname", "events": [{"uid",
      and optionally "summary", "location", "sequence", "start", "end" (local
      "yyyy-MM-ddTHH:mm:ss"), "count" (days of a daily repetition)}]}. The
      feed must hold exactly these UIDs.
  check_feed.py zone FILE NAME
      FILE is a VCALENDAR with the VTIMEZONE of NAME.

In both, the VTIMEZONE must give the offsets of the system's zone data
(zoneinfo) for every day of 2026 to 2037 and change at the same minutes.
Prints what it checked; exits 1 with the differences when any.
"""
import datetime
import json
import sys
import zoneinfo

import icalendar

UTC = datetime.timezone.utc
FIRST_YEAR, LAST_YEAR = 2026, 2037
problems = []


def fail(text):
    problems.append(text)


def raw_lines_are_folded(data):
    if not data.endswith(b"\r\n"):
        fail("the document does not end with CRLF")
    for number, line in enumerate(data.split(b"\r\n")[:-1], 1):
        if b"\n" in line or b"\r" in line:
            fail(f"line {number} has a bare line break")
        if len(line) > 75:
            fail(f"line {number} has {len(line)} octets")
        try:
            line.decode("utf-8")
        except UnicodeDecodeError:
            fail(f"line {number} splits a UTF-8 sequence or is no UTF-8")


def offset_at(tz, instant):
    return instant.astimezone(tz).utcoffset()


def compare_zone(vtimezone, name):
    ours = vtimezone.to_tz()
    system = zoneinfo.ZoneInfo(name)
    day = datetime.datetime(FIRST_YEAR, 1, 1, tzinfo=UTC)
    end = datetime.datetime(LAST_YEAR + 1, 1, 1, tzinfo=UTC)
    changes = 0
    before = offset_at(system, day)
    while day < end:
        now = offset_at(system, day)
        if offset_at(ours, day) != now:
            fail(f"{name}: at {day:%Y-%m-%d %H:%M} UTC the VTIMEZONE says {offset_at(ours, day)}, zoneinfo {now}")
            return
        if now != before:
            # The minute of the change, between the day before and this one.
            low, high = day - datetime.timedelta(days=1), day
            minute = datetime.timedelta(minutes=1)
            while high - low > minute:
                middle = low + ((high - low) // minute // 2) * minute
                if offset_at(system, middle) == before:
                    low = middle
                else:
                    high = middle
            if offset_at(ours, low) != before or offset_at(ours, high) != now:
                fail(f"{name}: zoneinfo changes from {before} to {now} at {high:%Y-%m-%d %H:%M} UTC,"
                     f" the VTIMEZONE gives {offset_at(ours, low)} then {offset_at(ours, high)}")
                return
            changes += 1
        before = now
        day += datetime.timedelta(days=1)
    print(f"ok: {name} matches zoneinfo from {FIRST_YEAR} to {LAST_YEAR} ({changes} changes)")


def the_zone(calendar, name):
    zones = [z for z in calendar.walk("VTIMEZONE")]
    if len(zones) != 1 or str(zones[0]["TZID"]) != name:
        fail(f"expected one VTIMEZONE {name}, found {[str(z.get('TZID')) for z in zones]}")
        return None
    return zones[0]


def local_text(value):
    return value.replace(tzinfo=None).isoformat(timespec="seconds")


def check_event(event, zone_name, ours, expected):
    uid = str(event["UID"])
    for key in ("DTSTART", "DTEND"):
        prop = event.get(key)
        if prop is None:
            fail(f"{uid}: no {key}")
            return
        if prop.params.get("TZID") != zone_name:
            fail(f"{uid}: {key} has TZID {prop.params.get('TZID')!r}, not the VTIMEZONE's {zone_name!r}")
        if not isinstance(prop.dt, datetime.datetime):
            fail(f"{uid}: {key} is not a date-time")
            return
    start, end = event["DTSTART"].dt, event["DTEND"].dt
    if not end.replace(tzinfo=None) > start.replace(tzinfo=None):
        fail(f"{uid}: ends at {end} before or at its start {start}")
    # The local time read through the feed's own VTIMEZONE is the instant
    # the system's zone data gives it.
    for value in (start, end):
        naive = value.replace(tzinfo=None)
        through_feed = ours.localize(naive).astimezone(UTC)
        through_system = naive.replace(tzinfo=zoneinfo.ZoneInfo(zone_name)).astimezone(UTC)
        if through_feed != through_system:
            fail(f"{uid}: {naive} is {through_feed} through the VTIMEZONE but {through_system} through zoneinfo")
    if str(event.get("STATUS")) != "CONFIRMED":
        fail(f"{uid}: STATUS is {event.get('STATUS')}")
    stamp = event.get("DTSTAMP")
    if stamp is None or stamp.dt.utcoffset() != datetime.timedelta(0):
        fail(f"{uid}: DTSTAMP is missing or not in UTC")
    sequence = event.get("SEQUENCE")
    if not isinstance(sequence, int) or sequence < 0:
        fail(f"{uid}: SEQUENCE {sequence!r} is no whole number")
    if not str(event.get("SUMMARY", "")).strip():
        fail(f"{uid}: no SUMMARY")

    checks = {
        "summary": str(event.get("SUMMARY")),
        "location": str(event.get("LOCATION")),
        "sequence": sequence,
        "start": local_text(start),
        "end": local_text(end),
    }
    for key, got in checks.items():
        if key in expected and expected[key] != got:
            fail(f"{uid}: {key} is {got!r}, expected {expected[key]!r}")
    rule = event.get("RRULE")
    if "count" in expected:
        if rule is None or rule.get("FREQ") != ["DAILY"] or rule.get("COUNT") != [expected["count"]]:
            fail(f"{uid}: expected a daily repetition {expected['count']} times, RRULE is {rule!r}")
    elif rule is not None:
        fail(f"{uid}: repeats ({rule.to_ical().decode()}) but should not")


def check_feed(path, expected_path):
    data = open(path, "rb").read()
    expected = json.load(open(expected_path, encoding="utf-8"))
    raw_lines_are_folded(data)
    calendar = icalendar.Calendar.from_ical(data)
    for key, value in (("VERSION", "2.0"), ("PRODID", "-//Zelvan//Nimbrel Scheduler//EN"), ("CALSCALE", "GREGORIAN"),
                       ("METHOD", "PUBLISH"), ("X-WR-CALNAME", expected["calname"])):
        if str(calendar.get(key)) != value:
            fail(f"{key} is {calendar.get(key)!r}, expected {value!r}")
    zone_name = expected["zone"]
    vtimezone = the_zone(calendar, zone_name)
    if vtimezone is None:
        return
    compare_zone(vtimezone, zone_name)
    ours = vtimezone.to_tz()
    events = {str(e["UID"]): e for e in calendar.walk("VEVENT")}
    if len(events) != len(calendar.walk("VEVENT")):
        fail("two VEVENTs share a UID")
    wanted = {e["uid"]: e for e in expected["events"]}
    if set(events) != set(wanted):
        fail(f"UIDs differ: not expected {sorted(set(events) - set(wanted))}, missing {sorted(set(wanted) - set(events))}")
    for uid, event in events.items():
        check_event(event, zone_name, ours, wanted.get(uid, {}))
    print(f"ok: {len(events)} events read, {sum(len(e) - 1 for e in wanted.values())} expected values compared")


def check_zone(path, name):
    data = open(path, "rb").read()
    raw_lines_are_folded(data)
    vtimezone = the_zone(icalendar.Calendar.from_ical(data), name)
    if vtimezone is not None:
        compare_zone(vtimezone, name)


def main(args):
    if len(args) == 3 and args[0] == "feed":
        check_feed(args[1], args[2])
    elif len(args) == 3 and args[0] == "zone":
        check_zone(args[1], args[2])
    else:
        print(__doc__, file=sys.stderr)
        return 2
    for text in problems:
        print("FAIL: " + text)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
