#!/usr/bin/python3
"""Reads a booking's calendar file, as the client exports it, with a real
iCalendar parser (Debian's python3-icalendar) and checks it.

  check_export.py FILE EXPECTED.json

EXPECTED: {"zone", "uid", "start", "end" (the first visit's instants in UTC,
"yyyy-MM-ddTHH:mm:ssZ"), and optionally "summary", "location", "description",
"sequence", "status", "count" (days of a daily repetition)}.

The file must be one VCALENDAR with one VTIMEZONE and one VEVENT; its lines
end with CRLF, hold at most 75 octets and never split a UTF-8 sequence. The
start and end, read through the file's own VTIMEZONE, must be the expected
instants, and so must every day of a repeated visit be the instant the
system's zone data (zoneinfo) gives its local time. Prints what it checked;
exits 1 with the differences when any.
"""
import datetime
import json
import sys
import zoneinfo

import icalendar

UTC = datetime.timezone.utc
problems = []


def fail(text):
    problems.append(text)


def check_lines(data):
    if not data.endswith(b"\r\n"):
        fail("the file does not end with CRLF")
    for number, line in enumerate(data.split(b"\r\n")[:-1], 1):
        if b"\n" in line or b"\r" in line:
            fail(f"line {number} has a bare line break")
        if len(line) > 75:
            fail(f"line {number} has {len(line)} octets")
        try:
            line.decode("utf-8")
        except UnicodeDecodeError:
            fail(f"line {number} splits a UTF-8 sequence or is no UTF-8")


def instant(text):
    return datetime.datetime.strptime(text, "%Y-%m-%dT%H:%M:%SZ").replace(tzinfo=UTC)


def main(path, expected_path):
    data = open(path, "rb").read()
    expected = json.load(open(expected_path, encoding="utf-8"))
    check_lines(data)
    calendar = icalendar.Calendar.from_ical(data)
    for key, value in (("VERSION", "2.0"), ("PRODID", "-//Zelvan//Nimbrel Scheduler//EN"), ("METHOD", "PUBLISH")):
        if str(calendar.get(key)) != value:
            fail(f"{key} is {calendar.get(key)!r}, expected {value!r}")
    zone_name = expected["zone"]
    zones = calendar.walk("VTIMEZONE")
    events = calendar.walk("VEVENT")
    if len(zones) != 1 or str(zones[0]["TZID"]) != zone_name:
        fail(f"expected one VTIMEZONE {zone_name}, found {[str(z.get('TZID')) for z in zones]}")
        return
    if len(events) != 1:
        fail(f"expected one VEVENT, found {len(events)}")
        return
    ours = zones[0].to_tz()
    system = zoneinfo.ZoneInfo(zone_name)
    event = events[0]

    for key in ("DTSTART", "DTEND"):
        prop = event.get(key)
        if prop is None or not isinstance(prop.dt, datetime.datetime):
            fail(f"{key} is missing or no date-time")
            return
        if prop.params.get("TZID") != zone_name:
            fail(f"{key} has TZID {prop.params.get('TZID')!r}, not {zone_name!r}")
    start = event["DTSTART"].dt.replace(tzinfo=None)
    end = event["DTEND"].dt.replace(tzinfo=None)

    def through_file(naive):
        return ours.localize(naive).astimezone(UTC)

    def through_system(naive):
        return naive.replace(tzinfo=system).astimezone(UTC)

    for name, naive in (("start", start), ("end", end)):
        got = through_file(naive)
        if got != instant(expected[name]):
            fail(f"{name}: {naive} is {got:%Y-%m-%dT%H:%M:%SZ} through the VTIMEZONE, expected {expected[name]}")
        if got != through_system(naive):
            fail(f"{name}: {naive} is {got} through the VTIMEZONE but {through_system(naive)} through zoneinfo")

    count = expected.get("count", 1)
    rule = event.get("RRULE")
    if count > 1:
        if rule is None or rule.get("FREQ") != ["DAILY"] or rule.get("COUNT") != [count]:
            fail(f"expected a daily repetition {count} times, RRULE is {rule!r}")
    elif rule is not None:
        fail(f"repeats ({rule.to_ical().decode()}) but should not")
    # Every day of the visit: the same local hours, at the instant zoneinfo gives them.
    for day in range(count):
        for naive in (start + datetime.timedelta(days=day), end + datetime.timedelta(days=day)):
            if through_file(naive) != through_system(naive):
                fail(f"day {day + 1}: {naive} is {through_file(naive)} through the VTIMEZONE, "
                     f"{through_system(naive)} through zoneinfo")

    stamp = event.get("DTSTAMP")
    if stamp is None or stamp.dt.utcoffset() != datetime.timedelta(0):
        fail("DTSTAMP is missing or not in UTC")
    checks = {
        "uid": str(event.get("UID")),
        "summary": str(event.get("SUMMARY")),
        "location": str(event.get("LOCATION")),
        "description": str(event.get("DESCRIPTION")),
        "sequence": event.get("SEQUENCE"),
        "status": str(event.get("STATUS")),
    }
    for key, got in checks.items():
        if key in expected and expected[key] != got:
            fail(f"{key} is {got!r}, expected {expected[key]!r}")
    print(f"ok: {checks['uid']} from {start} to {end} {zone_name}, {count} day(s), "
          f"{len([k for k in expected if k in checks])} values compared")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    main(sys.argv[1], sys.argv[2])
    for text in problems:
        print("FAIL: " + text)
    sys.exit(1 if problems else 0)
