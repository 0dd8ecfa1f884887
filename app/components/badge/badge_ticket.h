#pragma once

// What a visitor's access badge says: the rules only, from one visit.

#include <QtCore/QDate>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace nimbrel {

// One visitor of a booking, as the badge is made from it.
struct BadgeVisit {
    QString name;
    std::optional<QString> position; // none: the badge says "Visitor"
    std::optional<QString> personId; // none: the booking's id stands in
    QString company;
    QDate date;
    QString startTime; // "HH:mm"
    QString duration; // a VisitDuration name as sent ("THREE_HOURS")
    QString bookingId;

    bool operator==(const BadgeVisit&) const = default;
};

// The texts of one badge. The web app's base URL (a setting) makes the
// visitor's link; everything else follows from the visit.
class BadgeTicket {
public:
    BadgeTicket() = default;
    BadgeTicket(BadgeVisit visit, QString webAppBaseUrl);

    const BadgeVisit& visit() const { return m_visit; }

    // Who the badge belongs to: the person's id, or the booking's when the
    // visitor has none.
    QString holderId() const;
    // The QR code's content, a JSON object whose keys come in this order:
    // id, name, position (null when none), company, date ("yyyy-MM-dd"), time.
    QString ticketData() const;
    // <web app>/attendee/<holder id>
    QString visitorLink() const;
    // The position, or "Visitor".
    QString positionText() const;
    // "Dec 14" and "2026".
    QString dateText() const;
    QString yearText() const;
    // "12:00" for a three-hour morning visit from 09:00, "17:00" otherwise.
    QString endTime() const;
    // The duration box: "3h" for three hours, "6h" for any other; its
    // caption "Full Day" for six hours, "Session" otherwise.
    QString durationValue() const;
    QString durationCaption() const;
    // "#" and the booking id's last eight characters in capitals (all of it
    // when shorter).
    QString ticketNumber() const;
    // What "Copy" puts on the clipboard: the visitor's link.
    QString copyText() const { return visitorLink(); }
    // What "Share" hands on, with its subject.
    QString shareText() const;
    static QString shareSubject();

    // The badge's venue line on screen: "<city> Office".
    static QString officeLine(const QString& city);
    // The same line on the printed badge: "Quorin <city>".
    static QString printedVenueLine(const QString& city);
    // The numbered lines of the back side.
    static QStringList instructions();

private:
    BadgeVisit m_visit;
    QString m_webAppBaseUrl;
};

} // namespace nimbrel
