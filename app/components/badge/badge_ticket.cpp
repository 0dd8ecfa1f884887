/*
 * Turns one visit into the texts an access badge shows, encodes in its QR code and shares. The
 * texts are worked out from the stored visit on each call, so no order of calls matters. The
 * holder's id goes into both the QR content and the visitor link, and that link in turn closes the
 * shared text. Optional fields pass through one helper, which treats a blank value like a missing
 * one.
 */
#include "badge_ticket.h"

#include "utils/us_english.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

namespace nimbrel {

namespace {

// A JSON string literal with its quotes, escaped as QJsonDocument writes it.
QString badgeJsonString(const QString& text)
{
    // QJsonDocument holds an array or object at its root, not a bare string, so the text travels
    // in an array of one: Al "X" becomes ["Al \"X\""], and cutting one byte at each end leaves the
    // quoted literal.
    const QByteArray array = QJsonDocument(QJsonArray {text}).toJson(QJsonDocument::Compact);
    // "[" + literal + "]"
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

// The text of an optional field when it has one (blank counts as none).
const QString* badgeText(const std::optional<QString>& value)
{
    // The pointer leads into the caller's optional, so it must not outlive it. Trimming serves
    // only the test: " Host " comes back with its spaces.
    return value && !value->trimmed().isEmpty() ? &*value : nullptr;
}

} // namespace

BadgeTicket::BadgeTicket(BadgeVisit visit, QString webAppBaseUrl)
    : m_visit(std::move(visit))
    , m_webAppBaseUrl(std::move(webAppBaseUrl))
{
}

QString BadgeTicket::holderId() const
{
    const QString* personId = badgeText(m_visit.personId);
    return personId ? *personId : m_visit.bookingId;
}

QString BadgeTicket::ticketData() const
{
    // Written by hand: the readers of the code expect the keys in this
    // order, and QJsonObject would sort them.
    const QString* given = badgeText(m_visit.position);
    // The fallback is a bare JSON null, while a position that reads "null" gets quotes, so the two
    // stay distinct.
    const QString position = given ? badgeJsonString(*given) : QStringLiteral("null");
    return QStringLiteral("{\"id\":") + badgeJsonString(holderId()) + QStringLiteral(",\"name\":")
        + badgeJsonString(m_visit.name) + QStringLiteral(",\"position\":") + position + QStringLiteral(",\"company\":")
        + badgeJsonString(m_visit.company) + QStringLiteral(",\"date\":")
        + badgeJsonString(m_visit.date.toString(Qt::ISODate)) + QStringLiteral(",\"time\":")
        + badgeJsonString(m_visit.startTime) + QLatin1Char('}');
}

QString BadgeTicket::visitorLink() const
{
    // The path brings its own leading slash, so the base URL must not end in one.
    return m_webAppBaseUrl + QStringLiteral("/attendee/") + holderId();
}

QString BadgeTicket::positionText() const
{
    const QString* position = badgeText(m_visit.position);
    return position ? *position : QStringLiteral("Visitor");
}

QString BadgeTicket::dateText() const
{
    return usEnglish().toString(m_visit.date, QStringLiteral("MMM d"));
}

QString BadgeTicket::yearText() const
{
    // QDate::year() gives 0 for an invalid date; without this check the badge would print "0".
    return m_visit.date.isValid() ? QString::number(m_visit.date.year()) : QString();
}

QString BadgeTicket::endTime() const
{
    // Both texts must match exactly: three hours from "13:00" end at "17:00", just as a full day
    // does.
    if (m_visit.duration == QLatin1String("THREE_HOURS") && m_visit.startTime == QLatin1String("09:00"))
        return QStringLiteral("12:00");
    return QStringLiteral("17:00");
}

QString BadgeTicket::durationValue() const
{
    return m_visit.duration == QLatin1String("THREE_HOURS") ? QStringLiteral("3h") : QStringLiteral("6h");
}

QString BadgeTicket::durationCaption() const
{
    // This tests for six hours while durationValue() tests for three, so an unknown duration shows
    // "6h" over "Session".
    return m_visit.duration == QLatin1String("SIX_HOURS") ? QStringLiteral("Full Day") : QStringLiteral("Session");
}

QString BadgeTicket::ticketNumber() const
{
    // An id ending in "12ab34cd" gives "#12AB34CD".
    return QLatin1Char('#') + m_visit.bookingId.right(8).toUpper();
}

QString BadgeTicket::shareText() const
{
    return shareSubject() + QLatin1Char('\n') + m_visit.name + QStringLiteral(" - ") + m_visit.company
        + QLatin1Char('\n') + visitorLink();
}

QString BadgeTicket::shareSubject()
{
    return QStringLiteral("Quorin Access Ticket");
}

QString BadgeTicket::officeLine(const QString& city)
{
    return city + QStringLiteral(" Office");
}

QString BadgeTicket::printedVenueLine(const QString& city)
{
    return QStringLiteral("Quorin ") + city;
}

QStringList BadgeTicket::instructions()
{
    return {QStringLiteral("Present this badge at reception"), QStringLiteral("Valid for the date and time shown"),
        QStringLiteral("Keep badge visible at all times"), QStringLiteral("Return badge upon departure")};
}

} // namespace nimbrel
