/*
 * Turns one booking into an iCalendar document, saves it in an owner-only file and hands that file
 * to the desktop. Control runs from addToCalendar to open, then write, then ics, and the path of
 * the finished file comes back up to open. The helpers in the unnamed namespace work out times,
 * texts and status, while ics sends its lines through Lines so that escaping, folding and line
 * ends are applied alike. The only member state is the folder override. Problems with the booking,
 * the zone or the disk are thrown, and open turns them into a toast and false.
 */
#include "booking_calendar_export.h"

#include "config/app_config.h"
#include "models/booking.h"
#include "my_app.h"
#include "platform/platform_registry.h"
#include "platform/url_opener.h"
#include "utils/file_utils.h"
#include "utils/logging.h"
#include "utils/text_exception.h"
#include "utils/toast_notification.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QSaveFile>
#include <QtCore/QStandardPaths>
#include <QtCore/QUrl>
#include <QtQml/QQmlEngine>

#include <algorithm>

namespace nimbrel {

namespace {

// Counted in bytes of UTF-8, not characters, and without the CRLF that ends the line.
constexpr int kMaxOctets = 75;

QString trimmedOrEmpty(const std::optional<QString>& text)
{
    return text ? text->trimmed() : QString();
}

// "yyyyMMddTHHmmss" of a wall-clock time.
QByteArray localStamp(const QDate& day, int minuteOfDay)
{
    // The minute may run past midnight, since an end time is the start plus the duration. A visit
    // from 23:00 for two hours ends at minute 1500: 1500 / 1440 adds one day and the remaining 60
    // minutes give 010000 on the next date.
    const QDate date = day.addDays(minuteOfDay / (24 * 60));
    const int minute = minuteOfDay % (24 * 60);
    return date.toString(QStringLiteral("yyyyMMdd")).toLatin1() + 'T'
        + QTime(minute / 60, minute % 60).toString(QStringLiteral("HHmmss")).toLatin1();
}

QByteArray utcStamp(const QDateTime& instant)
{
    // The conversion must come first, because the quoted Z is fixed text and converts nothing by
    // itself.
    return instant.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1();
}

// "+hhmm", or "+hhmmss" for an offset with seconds.
QByteArray offsetText(int seconds)
{
    const char sign = seconds < 0 ? '-' : '+';
    // The sign is set aside before dividing so that hours and minutes come out positive. For
    // -12600 the magnitude gives 3 hours and 1800 / 60 = 30 minutes, hence "-0330".
    const int magnitude = std::abs(seconds);
    QByteArray text = QByteArray(1, sign) + QByteArray::number(magnitude / 3600).rightJustified(2, '0')
        + QByteArray::number(magnitude % 3600 / 60).rightJustified(2, '0');
    if (magnitude % 60)
        text += QByteArray::number(magnitude % 60).rightJustified(2, '0');
    return text;
}

// The minute of the day of "HH:mm"; nothing for anything else.
std::optional<int> minuteOf(const QString& time)
{
    if (time.size() != 5 || time.at(2) != QLatin1Char(':'))
        return std::nullopt;
    bool hourOk = false;
    bool minuteOk = false;
    const int hour = time.left(2).toInt(&hourOk);
    const int minute = time.mid(3).toInt(&minuteOk);
    // toInt accepts a sign, so "+5:30" would pass the length, colon and range tests. Requiring a
    // digit at the start of both halves turns it away.
    if (!hourOk || !minuteOk || hour < 0 || hour > 23 || minute < 0 || minute > 59 || !time.at(0).isDigit()
        || !time.at(3).isDigit())
        return std::nullopt;
    return hour * 60 + minute;
}

// The last day of the visit: the later of its end date and the last of its
// total days (as the server counts a visit of several days).
QDate lastVisitDay(const Booking& b)
{
    const QDate first = b.date.date();
    QDate last = first;
    if (b.endDate && b.endDate->date() > last)
        last = b.endDate->date();
    // The first day counts as one of the total, hence the minus one. A visit from 10 June with end
    // date 11 June and three total days ends on 12 June, the later of the two answers.
    if (b.totalDays > 1)
        last = std::max(last, first.addDays(b.totalDays - 1));
    return last;
}

QString summaryOf(const Booking& b)
{
    // The first name that is not blank wins, in the order company, organization, account. A
    // company of only spaces is passed over, so an organization "North Lab" gives "Visit: North
    // Lab".
    for (const QString& name : {b.companyName.trimmed(), trimmedOrEmpty(b.organizationName), b.accountName.trimmed()}) {
        if (!name.isEmpty())
            return QStringLiteral("Visit: ") + name;
    }
    return QStringLiteral("Visit");
}

// As the server's feed describes the visit, so both give the same event.
QString descriptionOf(const Booking& b)
{
    QString text = QStringLiteral("Visit type: ") + displayName(b.visitType);
    QStringList names;
    // Blank names are left out, so a list holding nothing but blank names is treated like a
    // missing one and the expected head count is written instead.
    for (const Attendee& attendee : b.attendees.value_or(QList<Attendee>())) {
        if (!attendee.name.trimmed().isEmpty())
            names.append(attendee.name.trimmed());
    }
    if (names.isEmpty()) {
        text += QStringLiteral("\nExpected attendees: %1 %2")
                    .arg(b.expectedAttendees)
                    .arg(b.expectedAttendees == 1 ? QStringLiteral("person") : QStringLiteral("people"));
    } else {
        text += QStringLiteral("\nAttendees: ") + names.join(QStringLiteral(", "));
    }
    return text;
}

QByteArray statusOf(BookingStatus status)
{
    switch (status) {
    case BookingStatus::APPROVED:
        return "CONFIRMED";
    case BookingStatus::NOT_APPROVED:
    case BookingStatus::CANCELLED:
        return "CANCELLED";
    // Any status not listed above, including one added to the enum later, is exported as tentative
    // rather than as confirmed.
    default:
        return "TENTATIVE";
    }
}

// Writes content lines, each folded and ended with CRLF.
class Lines {
public:
    void property(const QByteArray& name, const QByteArray& value)
    {
        m_text += BookingCalendarExport::foldLine(name + ':' + value);
    }
    void text(const QByteArray& name, const QString& value)
    {
        property(name, BookingCalendarExport::escapeText(value).toUtf8());
    }
    // The block must already be folded and ended with CRLF, as vtimezone returns it. Passing it
    // through property would fold it a second time.
    void raw(const QByteArray& block) { m_text += block; }
    QByteArray result() const { return m_text; }

private:
    QByteArray m_text;
};

} // namespace

CalendarVenue CalendarVenue::fromConfig(const AppConfig& config)
{
    QString location = config.venueAddress().trimmed();
    const QString city = config.venueCity().trimmed();
    if (!city.isEmpty())
        location += (location.isEmpty() ? QString() : QStringLiteral(", ")) + city;
    // An identifier the system does not know gives an invalid QTimeZone here without an error; ics
    // checks for that and throws. With only a city set, the location is the city alone, without a
    // leading comma.
    return {location, QTimeZone(config.venueTimeZone().trimmed().toUtf8())};
}

BookingCalendarExport::BookingCalendarExport(QObject* parent)
    : QObject(parent)
{
}

QString BookingCalendarExport::uid(const Booking& booking)
{
    // Built from the id alone, so it stays the same however the booking changes. A calendar
    // matches a later export to the earlier event by this value.
    return QStringLiteral("booking-") + booking.id + QStringLiteral("@nimbrel");
}

qint64 BookingCalendarExport::sequence(const Booking& booking)
{
    // A negative revision is raised to 0, since a SEQUENCE may not be negative.
    if (booking.revision)
        return std::max(0, *booking.revision);
    static const QDateTime since(QDate(2024, 1, 1), QTime(0, 0), QTimeZone::utc());
    // An update at 2024-01-02 00:00 UTC gives 86400. An earlier date would be negative and becomes
    // 0, and an invalid updatedAt also yields 0 because secsTo returns 0 for it.
    return std::max<qint64>(0, since.secsTo(booking.updatedAt));
}

QString BookingCalendarExport::escapeText(const QString& text)
{
    QString out;
    out.reserve(text.size() + 8);
    // A single pass over the input, so the backslashes added to the output are never escaped
    // again. The text "a;b" followed by CRLF and "c" becomes a\;b\nc, with the backslashes as real
    // characters. Surrogate pairs go through the default case unit by unit and stay whole.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        switch (c.unicode()) {
        case u'\\':
            out += QStringLiteral("\\\\");
            break;
        case u';':
            out += QStringLiteral("\\;");
            break;
        case u',':
            out += QStringLiteral("\\,");
            break;
        case u'\r':
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i; // CRLF is one break
            out += QStringLiteral("\\n");
            break;
        case u'\n':
            out += QStringLiteral("\\n");
            break;
        default:
            // TEXT allows tabs but no other control characters.
            if (c == QLatin1Char('\t') || (c.unicode() >= 0x20 && c.unicode() != 0x7F))
                out += c;
        }
    }
    return out;
}

QByteArray BookingCalendarExport::foldLine(const QByteArray& line)
{
    QByteArray out;
    out.reserve(line.size() + line.size() / 70 * 3 + 2);
    qsizetype start = 0;
    int room = kMaxOctets; // the first line has 75 octets, each continuation a blank and 74
    // A line of exactly 75 bytes is not folded. One of 80 ASCII bytes becomes 75 bytes, a CRLF and
    // a blank, then the last 5.
    while (line.size() - start > room) {
        qsizetype end = start + room;
        // Back up to the first byte of a UTF-8 sequence.
        while (end > start && (static_cast<unsigned char>(line.at(end)) & 0xC0) == 0x80)
            --end;
        out += line.mid(start, end - start);
        out += "\r\n ";
        start = end;
        // The blank that opens a continuation counts towards its 75 bytes.
        room = kMaxOctets - 1;
    }
    out += line.mid(start);
    out += "\r\n";
    return out;
}

QByteArray BookingCalendarExport::vtimezone(const QTimeZone& zone, const QDateTime& from, const QDateTime& to)
{
    const QByteArray id = zone.id();
    Lines out;
    out.property("BEGIN", "VTIMEZONE");
    out.text("TZID", QString::fromUtf8(id));

    // The margin of a year on both sides means that times near the edges of the visit still find
    // the observance that applies to them.
    const QDateTime windowStart = from.addYears(-1);
    QTimeZone::OffsetDataList changes = zone.transitions(windowStart, to.addYears(1));
    // The observance in force when the window opens.
    const QTimeZone::OffsetData before = zone.previousTransition(windowStart);
    if (before.atUtc.isValid())
        changes.prepend(before);

    int written = 0;
    std::optional<int> offset; // the offset before the next change
    for (const QTimeZone::OffsetData& change : changes) {
        // The first change has no predecessor in the list, so the zone is asked for the offset one
        // second before it. Later changes take the offset left by the one before.
        const int offsetBefore = offset ? *offset : zone.offsetFromUtc(change.atUtc.addSecs(-1));
        offset = change.offsetFromUtc;
        // The first change is written even when its offset equals the one before. Skipping it
        // could leave the start of the window without an observance.
        if (offsetBefore == change.offsetFromUtc && written > 0)
            continue; // a change of name only: nothing a calendar can see
        const QByteArray kind = change.daylightTimeOffset != 0 ? "DAYLIGHT" : "STANDARD";
        // The onset in the local time of the offset it ends.
        const QDateTime onset = change.atUtc.toUTC().addSecs(offsetBefore);
        out.property("BEGIN", kind);
        out.property("DTSTART", onset.toString(QStringLiteral("yyyyMMdd'T'HHmmss")).toLatin1());
        out.property("TZOFFSETFROM", offsetText(offsetBefore));
        out.property("TZOFFSETTO", offsetText(change.offsetFromUtc));
        if (!change.abbreviation.isEmpty())
            out.text("TZNAME", change.abbreviation);
        out.property("END", kind);
        ++written;
    }
    // A VTIMEZONE needs at least one observance, so a zone without changes gets a single one with
    // equal offsets, dated far enough back to cover ordinary bookings.
    if (written == 0) {
        // A zone that never changes (UTC and the like).
        const int fixed = zone.offsetFromUtc(from);
        const bool daylight = zone.isDaylightTime(from);
        const QByteArray kind = daylight ? "DAYLIGHT" : "STANDARD";
        out.property("BEGIN", kind);
        out.property("DTSTART", "19700101T000000");
        out.property("TZOFFSETFROM", offsetText(fixed));
        out.property("TZOFFSETTO", offsetText(fixed));
        const QString name = zone.abbreviation(from);
        if (!name.isEmpty())
            out.text("TZNAME", name);
        out.property("END", kind);
    }
    out.property("END", "VTIMEZONE");
    return out.result();
}

QByteArray BookingCalendarExport::ics(const Booking& booking, const CalendarVenue& venue, const QDateTime& stamp)
{
    // Both checks come before any output, so a caller receives a whole document or an exception,
    // never a partial one.
    if (!venue.zone.isValid())
        throw TextException(QStringLiteral("The venue's time zone is not known on this computer."));
    const std::optional<int> start = minuteOf(booking.startTime);
    if (!start || !booking.date.isValid())
        throw TextException(
            QStringLiteral("The booking has no start time a calendar can read (\"%1\").").arg(booking.startTime));
    const QDate firstDay = booking.date.date();
    const QDate lastDay = lastVisitDay(booking);
    // Both ends count: 10 June to 12 June is two days apart but three days of visit.
    const qint64 days = firstDay.daysTo(lastDay) + 1;
    // May exceed 1440 for a visit that passes midnight; localStamp carries the excess into the
    // next date.
    const int end = *start + visitDurationHours(booking.duration) * 60;
    // This must name the same zone as the TZID line in the VTIMEZONE, or the calendar cannot
    // connect the times with their rules. Both come from venue.zone.id().
    const QByteArray zoneParameter = ";TZID=" + venue.zone.id();

    Lines out;
    out.property("BEGIN", "VCALENDAR");
    out.property("VERSION", "2.0");
    out.property("PRODID", "-//Zelvan//Nimbrel Scheduler//EN");
    out.property("CALSCALE", "GREGORIAN");
    out.property("METHOD", "PUBLISH");
    const QDateTime first(firstDay, QTime(0, 0), venue.zone);
    // Midnight after the last day, so the zone data covers the whole of that day.
    const QDateTime last(lastDay.addDays(1), QTime(0, 0), venue.zone);
    out.raw(vtimezone(venue.zone, first, last));
    out.property("BEGIN", "VEVENT");
    out.text("UID", uid(booking));
    out.property("DTSTAMP", utcStamp(stamp));
    out.property("DTSTART" + zoneParameter, localStamp(firstDay, *start));
    out.property("DTEND" + zoneParameter, localStamp(firstDay, end));
    // DTSTART and DTEND describe the first day only, and the rule repeats those hours daily. COUNT
    // includes the first day, so a three-day visit has COUNT=3.
    if (days > 1)
        out.property("RRULE", "FREQ=DAILY;COUNT=" + QByteArray::number(days));
    out.text("SUMMARY", summaryOf(booking));
    if (!venue.location.isEmpty())
        out.text("LOCATION", venue.location);
    out.text("DESCRIPTION", descriptionOf(booking));
    out.property("STATUS", statusOf(booking.status));
    out.property("SEQUENCE", QByteArray::number(sequence(booking)));
    if (booking.createdAt.isValid())
        out.property("CREATED", utcStamp(booking.createdAt));
    if (booking.updatedAt.isValid())
        out.property("LAST-MODIFIED", utcStamp(booking.updatedAt));
    out.property("END", "VEVENT");
    out.property("END", "VCALENDAR");
    return out.result();
}

QString BookingCalendarExport::defaultFolder()
{
    // Only works out the path. The folder itself is created in write, and the temporary directory
    // serves when the platform names no cache location.
    QString base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (base.isEmpty())
        base = QDir::temp().filePath(QStringLiteral("zelvan-nimbrel-scheduler"));
    return QDir(base).filePath(QStringLiteral("calendar"));
}

QString BookingCalendarExport::write(const Booking& booking, const CalendarVenue& venue, const QString& folder)
{
    // Built before the disk is touched, so a booking that cannot be exported leaves no folder or
    // file behind.
    const QByteArray document = ics(booking, venue);
    if (!QDir().mkpath(folder))
        throw FileWriteException(folder, QStringLiteral("the folder cannot be made"));
    // A booking's visitors and times are nobody else's business.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString path = QDir(folder).filePath(
        FileUtils::safeFileName(QStringLiteral("booking-") + booking.id + QStringLiteral(".ics")));
    // QSaveFile writes to a temporary file and puts it in place on commit, so an earlier export
    // survives a failed write. It also remembers write errors and makes commit fail, which is why
    // the result is tested there.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw FileWriteException(path, file.errorString());
    // Set before the content goes in, so the booking's details are not written under wider
    // permissions.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    file.write(document);
    if (!file.commit())
        throw FileWriteException(path, file.errorString());
    return path;
}

bool BookingCalendarExport::open(MyApp* app, const Booking& booking, const QString& folder)
{
    // Without a root there is no window for a toast, so this case is the one that fails silently.
    if (!app)
        return false;
    // Gives false so that the failure paths below can report and return in one statement.
    const auto fail = [app](const QString& text) {
        qCDebug(lcFiles).noquote() << "[BookingCalendarExport]" << text;
        ToastNotification::forRoot(app)->show(
            QStringLiteral("Could not add the visit to your calendar: ") + text, ToastType::Error);
        return false;
    };
    QString path;
    try {
        path = write(booking, CalendarVenue::fromConfig(app->config()), folder.isEmpty() ? defaultFolder() : folder);
    } catch (const TextException& e) {
        return fail(e.text());
    }
    const platform::PlatformRegistry* registry = app->registry();
    platform::UrlOpener* opener = registry ? registry->get<platform::UrlOpener>() : nullptr;
    if (!opener)
        return fail(QStringLiteral("Opening files is not available on this system."));
    if (!opener->open(QUrl::fromLocalFile(path)))
        return fail(QStringLiteral("No calendar program opened \"%1\".").arg(QFileInfo(path).fileName()));
    return true;
}

bool BookingCalendarExport::addToCalendar(const Booking& booking)
{
    // An exporter created outside QML has no engine; open then receives null and gives false.
    QQmlEngine* engine = qmlEngine(this);
    return open(engine ? MyApp::of(engine) : nullptr, booking, m_folder);
}

} // namespace nimbrel
