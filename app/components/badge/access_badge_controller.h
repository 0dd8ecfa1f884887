#pragma once

#include "badge_page.h"
#include "badge_ticket.h"
#include "platform/document_printer.h"
#include "screens/page_controller.h"

#include <QtCore/QDate>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>
#include <QtQml/qqmlregistration.h>

namespace nimbrel {

// One visitor's access badge (AccessBadge.qml): takes the visit, gives the
// card's texts, and copies the visitor's link, shares it and prints the
// badge. The venue's city and the link's base come from the settings.
class AccessBadgeController : public nimbrel::PageController {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString visitorName READ visitorName WRITE setVisitorName NOTIFY ticketChanged)
    // Empty: none.
    Q_PROPERTY(QString position READ position WRITE setPosition NOTIFY ticketChanged)
    Q_PROPERTY(QString personId READ personId WRITE setPersonId NOTIFY ticketChanged)
    Q_PROPERTY(QString company READ company WRITE setCompany NOTIFY ticketChanged)
    // A QDate, a QDateTime (its own date), a JS Date or "yyyy-MM-dd".
    Q_PROPERTY(QVariant visitDate READ visitDateValue WRITE setVisitDate NOTIFY ticketChanged)
    Q_PROPERTY(QString startTime READ startTime WRITE setStartTime NOTIFY ticketChanged)
    Q_PROPERTY(QString duration READ duration WRITE setDuration NOTIFY ticketChanged)
    Q_PROPERTY(QString bookingId READ bookingId WRITE setBookingId NOTIFY ticketChanged)

    Q_PROPERTY(QString ticketData READ ticketData NOTIFY ticketChanged)
    Q_PROPERTY(QString visitorLink READ visitorLink NOTIFY ticketChanged)
    Q_PROPERTY(QString officeLine READ officeLine NOTIFY ticketChanged)
    Q_PROPERTY(QString positionText READ positionText NOTIFY ticketChanged)
    Q_PROPERTY(QString dateText READ dateText NOTIFY ticketChanged)
    Q_PROPERTY(QString yearText READ yearText NOTIFY ticketChanged)
    // "to 17:00"
    Q_PROPERTY(QString endText READ endText NOTIFY ticketChanged)
    Q_PROPERTY(QString durationValue READ durationValue NOTIFY ticketChanged)
    Q_PROPERTY(QString durationCaption READ durationCaption NOTIFY ticketChanged)
    Q_PROPERTY(QString ticketNumber READ ticketNumber NOTIFY ticketChanged)
    Q_PROPERTY(QStringList instructions READ instructions CONSTANT)
    // The system's fixed-width family, for the ticket number.
    Q_PROPERTY(QString fixedFontFamily READ fixedFontFamily CONSTANT)

public:
    explicit AccessBadgeController(QObject* parent = nullptr);

    QString visitorName() const { return m_visit.name; }
    void setVisitorName(const QString& value);
    QString position() const { return m_visit.position.value_or(QString()); }
    void setPosition(const QString& value);
    QString personId() const { return m_visit.personId.value_or(QString()); }
    void setPersonId(const QString& value);
    QString company() const { return m_visit.company; }
    void setCompany(const QString& value);
    QDate visitDate() const { return m_visit.date; }
    QVariant visitDateValue() const { return m_visit.date; }
    void setVisitDate(const QVariant& value);
    // The day a visit date names; invalid when it names none.
    static QDate dayOf(const QVariant& value);
    QString startTime() const { return m_visit.startTime; }
    void setStartTime(const QString& value);
    QString duration() const { return m_visit.duration; }
    void setDuration(const QString& value);
    QString bookingId() const { return m_visit.bookingId; }
    void setBookingId(const QString& value);

    // The rules over the current visit and settings.
    BadgeTicket ticket() const;
    QString ticketData() const { return ticket().ticketData(); }
    QString visitorLink() const { return ticket().visitorLink(); }
    QString officeLine() const { return BadgeTicket::officeLine(venueCity()); }
    QString positionText() const { return ticket().positionText(); }
    QString dateText() const { return ticket().dateText(); }
    QString yearText() const { return ticket().yearText(); }
    QString endText() const { return QStringLiteral("to ") + ticket().endTime(); }
    QString durationValue() const { return ticket().durationValue(); }
    QString durationCaption() const { return ticket().durationCaption(); }
    QString ticketNumber() const { return ticket().ticketNumber(); }
    static QStringList instructions() { return BadgeTicket::instructions(); }
    static QString fixedFontFamily();
    QString venueCity() const;

    // The printed page's content, and the document handed to the printing facility.
    BadgePage::Content pageContent() const;
    platform::DocumentPrinter::Document printDocument() const;

    // "Copy": the visitor's link goes to the clipboard.
    Q_INVOKABLE void copyLink();
    // "Share": the share text and subject go to the sharing facility.
    Q_INVOKABLE void share();
    // "Print now": the page goes to the printing facility, which lets the
    // user choose the printer.
    Q_INVOKABLE void printBadge();

Q_SIGNALS:
    void ticketChanged();

protected:
    void rootAttached() override;

private:
    template <class T> void _set(T& member, const T& value);

    BadgeVisit m_visit;
};

} // namespace nimbrel
