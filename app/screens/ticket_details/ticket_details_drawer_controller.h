#pragma once

#include "models/ticket.h"
#include "screens/page_controller.h"

#include <QtCore/QString>
#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>

namespace nimbrel {

// The sheet behind the conversation's information button: the ticket's
// title, description and first six files, and for an administrator the six
// statuses to choose from. A choice other than the current one, while no
// change runs, sends the change and takes the server's answer as the ticket.
class TicketDetailsDrawerController : public nimbrel::PageController {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(nimbrel::Ticket ticket READ ticketValue WRITE setTicket NOTIFY ticketChanged)
    Q_PROPERTY(bool hasTicket READ hasTicket NOTIFY ticketChanged)
    Q_PROPERTY(QString title READ title NOTIFY ticketChanged)
    Q_PROPERTY(QString description READ description NOTIFY ticketChanged)
    Q_PROPERTY(QString status READ status NOTIFY ticketChanged)
    // {kind: "image"|"file", url, fileName, mimeType, icon}: at most six.
    Q_PROPERTY(QVariantList attachments READ attachments NOTIFY ticketChanged)
    // {value, label, color, current} for every status, in order.
    Q_PROPERTY(QVariantList statuses READ statuses NOTIFY ticketChanged)
    Q_PROPERTY(bool canChangeStatus READ canChangeStatus NOTIFY userChanged)
    Q_PROPERTY(bool changing READ changing NOTIFY changingChanged)

public:
    // The sheet shows this many of the ticket's files.
    static constexpr int kMaxTiles = 6;

    explicit TicketDetailsDrawerController(QObject* parent = nullptr);

    Ticket ticketValue() const { return m_ticket.value_or(Ticket()); }
    void setTicket(const Ticket& ticket);
    bool hasTicket() const { return m_ticket.has_value(); }
    QString title() const { return m_ticket ? m_ticket->title : QString(); }
    QString description() const { return m_ticket ? m_ticket->description : QString(); }
    QString status() const { return m_ticket ? Tickets::wireName(m_ticket->status) : QString(); }
    QVariantList attachments() const;
    QVariantList statuses() const;
    bool canChangeStatus() const;
    bool changing() const { return m_changing; }

    // A status's wire name; the current one, or any while a change runs, does nothing.
    Q_INVOKABLE void changeStatus(const QString& status);

    // The icon of a tile that shows no picture, by the file's ending.
    static QString tileIcon(const QString& fileName);
    static bool showsPicture(const QString& fileName);

Q_SIGNALS:
    void ticketChanged();
    void userChanged();
    void changingChanged();
    // The server's record after a status change.
    void updated(const nimbrel::Ticket& ticket);

protected:
    void rootAttached() override;

private:
    QCoro::Task<> _changeStatus(TicketStatus status);
    void _toast(const QString& text, bool success) const;

    std::optional<Ticket> m_ticket;
    bool m_changing = false;
};

} // namespace nimbrel
