#pragma once

#include "models/ticket.h"
#include "screens/page_controller.h"

#include <QtCore/QString>
#include <QtCore/QVariantList>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>

namespace nimbrel {

// The page of one ticket (/app/support/:id): its header (title and status,
// loaded once and then kept in step by the conversation below) and the
// facts of its information sheet.
class TicketDetailScreenController : public nimbrel::PageController {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString ticketId READ ticketId WRITE setTicketId NOTIFY ticketIdChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(bool hasTicket READ hasTicket NOTIFY stateChanged)
    // The ticket's title; "Ticket" while none is loaded (empty while the first load runs).
    Q_PROPERTY(QString title READ title NOTIFY stateChanged)
    Q_PROPERTY(QString description READ description NOTIFY stateChanged)
    Q_PROPERTY(QString statusLabel READ statusLabel NOTIFY stateChanged)
    Q_PROPERTY(QColor statusColor READ statusColor NOTIFY stateChanged)
    // "Status: …", "Priority: …", "Category: …" for the information sheet.
    Q_PROPERTY(QStringList chips READ chips NOTIFY stateChanged)

public:
    explicit TicketDetailScreenController(QObject* parent = nullptr);

    QString ticketId() const { return m_id; }
    void setTicketId(const QString& id);
    bool loading() const { return m_loading; }
    bool hasTicket() const { return m_ticket.has_value(); }
    QString title() const;
    QString description() const { return m_ticket ? m_ticket->description : QString(); }
    QString statusLabel() const { return m_ticket ? Tickets::detailLabel(m_ticket->status) : QString(); }
    QColor statusColor() const { return m_ticket ? colorOf(m_ticket->status) : QColor(); }
    QStringList chips() const;

    // The conversation's record of the same ticket.
    Q_INVOKABLE void ticketUpdated(const nimbrel::Ticket& ticket);
    // The back arrow: this router keeps no history, so always the inbox.
    Q_INVOKABLE void back();

    // The page header's colour of each status.
    static QColor colorOf(TicketStatus status);

Q_SIGNALS:
    void ticketIdChanged();
    void stateChanged();

protected:
    void rootAttached() override;

private:
    QCoro::Task<> _load();

    QString m_id;
    bool m_loading = false;
    std::optional<Ticket> m_ticket;
    int m_generation = 0;
};

} // namespace nimbrel
