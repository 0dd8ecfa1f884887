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

// The content of the routed sheet "ticketDetails": the ticket's title and
// status above its conversation; an administrator changes the status with a
// compact selector (the change, then the ticket loaded again and the
// confirmation in the message bar).
class TicketDetailDrawerController : public nimbrel::PageController {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString ticketId READ ticketId WRITE setTicketId NOTIFY ticketIdChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(bool hasTicket READ hasTicket NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
    Q_PROPERTY(QString title READ title NOTIFY stateChanged)
    Q_PROPERTY(QString status READ status NOTIFY stateChanged)
    Q_PROPERTY(QString statusLabel READ statusLabel NOTIFY stateChanged)
    Q_PROPERTY(QColor statusColor READ statusColor NOTIFY stateChanged)
    Q_PROPERTY(bool canChangeStatus READ canChangeStatus NOTIFY userChanged)
    Q_PROPERTY(bool changing READ changing NOTIFY stateChanged)
    // {value, label, icon, color} a status, in order.
    Q_PROPERTY(QVariantList statusOptions READ statusOptions CONSTANT)

public:
    explicit TicketDetailDrawerController(QObject* parent = nullptr);

    QString ticketId() const { return m_id; }
    void setTicketId(const QString& id);
    bool loading() const { return m_loading; }
    bool hasTicket() const { return m_ticket.has_value(); }
    QString errorText() const;
    QString title() const { return m_ticket ? m_ticket->title : QString(); }
    QString status() const { return m_ticket ? Tickets::wireName(m_ticket->status) : QString(); }
    QString statusLabel() const { return m_ticket ? Tickets::detailLabel(m_ticket->status) : QString(); }
    QColor statusColor() const { return m_ticket ? colorOf(m_ticket->status) : QColor(); }
    bool canChangeStatus() const;
    bool changing() const { return m_changing; }
    QVariantList statusOptions() const;
    const std::optional<Ticket>& ticket() const { return m_ticket; }

    // The selector's choice (a status's wire name); the current one does nothing.
    Q_INVOKABLE void changeStatus(const QString& status);
    // The conversation's changed record.
    Q_INVOKABLE void ticketUpdated(const nimbrel::Ticket& ticket);

    QCoro::Task<> _load();
    QCoro::Task<> _changeStatus(TicketStatus status);

    // The sheet's colour and icon of each status.
    static QColor colorOf(TicketStatus status);
    static QString iconOf(TicketStatus status);

Q_SIGNALS:
    void ticketIdChanged();
    void stateChanged();
    void userChanged();

protected:
    void rootAttached() override;

private:
    void _toast(const QString& text, bool success) const;

    QString m_id;
    bool m_loading = true;
    bool m_changing = false;
    std::optional<Ticket> m_ticket;
    QString m_error;
    int m_generation = 0;
};

} // namespace nimbrel
