#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QTimeZone>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace nimbrel {

class AppConfig;
class Booking;
class MyApp;

// Where a visit takes place, as a calendar event needs it.
struct CalendarVenue {
    QString location; // the LOCATION text (address and city)
    QTimeZone zone; // the venue's time zone: a booking's times are its local times

    // The venue of the settings "venue_address", "venue_city" and "venue_time_zone".
    static CalendarVenue fromConfig(const AppConfig& config);
};

// "Add to calendar": one visit booking as an iCalendar file (RFC 5545) that
// the desktop's calendar program imports.
//
// The event is the one the server's calendar feed publishes for the same
// booking: the same UID ("booking-<id>@nimbrel"), summary, location and
// SEQUENCE (the booking's revision), so a calendar that subscribes to the
// feed and also imports the file keeps one event, and a newer export of a
// changed booking replaces the older one. Times are the venue's local times
// with their TZID and a VTIMEZONE built from the system's zone data.
//
// C++ (the booking details screen):
//     if (!BookingCalendarExport::open(app, booking)) { /* a toast has said why */ }
// QML (a BookingCalendarExport { id: exporter } in the page):
//     exporter.addToCalendar(booking)
class BookingCalendarExport : public QObject {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit BookingCalendarExport(QObject* parent = nullptr);

    // --- the document ----------------------------------------------------------
    // The whole VCALENDAR of `booking`; `stamp` is its DTSTAMP. Throws
    // TextException when the booking's start time is no "HH:mm" or the venue's
    // zone is not valid.
    static QByteArray ics(
        const Booking& booking, const CalendarVenue& venue, const QDateTime& stamp = QDateTime::currentDateTimeUtc());
    // "booking-<id>@nimbrel", as the server's feed names the booking's event.
    static QString uid(const Booking& booking);
    // The revision when the record has one; otherwise seconds since 2024 of
    // `updatedAt`, which also rises with every change.
    static qint64 sequence(const Booking& booking);

    // --- iCalendar text, public for tests --------------------------------------
    // A TEXT value: "\", ";", "," and line breaks escaped, other control characters dropped.
    static QString escapeText(const QString& text);
    // A content line folded at 75 octets (CRLF and a blank before each
    // continuation), never inside a UTF-8 sequence; ends with CRLF.
    static QByteArray foldLine(const QByteArray& utf8Line);
    // The VTIMEZONE of `zone` with every change of its offset from a year
    // before `from` to a year after `to`, and the one in force before them.
    static QByteArray vtimezone(const QTimeZone& zone, const QDateTime& from, const QDateTime& to);

    // --- the file ----------------------------------------------------------------
    // The private cache folder of the exported files (owner-only; made when missing).
    static QString defaultFolder();
    // Writes the booking's file into `folder` ("booking-<id>.ics", replacing
    // an older one) and gives its path. Throws TextException.
    static QString write(const Booking& booking, const CalendarVenue& venue, const QString& folder);
    // Writes the file with the root's settings and opens it with the
    // desktop's calendar handler (the URL opener facility). A failure shows an
    // error toast over the root's window and gives false.
    static bool open(MyApp* app, const Booking& booking, const QString& folder = {});

    // The same from QML, with the root the engine is bound to.
    Q_INVOKABLE bool addToCalendar(const nimbrel::Booking& booking);

    // Where addToCalendar writes (tests); empty means defaultFolder().
    void setFolder(const QString& folder) { m_folder = folder; }

private:
    QString m_folder;
};

} // namespace nimbrel
