#pragma once

#include "models/ticket.h"
#include "screens/page_controller.h"

#include <QtCore/QAbstractListModel>
#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>

namespace nimbrel {

struct KeyedRows;
class TicketEvents;

// One line of the inbox as it is drawn: a conversation, or the separator
// before the archived ones.
struct TicketRowView {
    QString key; // the ticket's id; "archived" for the separator
    bool separator = false;
    QString title;
    QString preview;
    QString time;
    int unread = 0;
    QString unreadText;
    QString person; // the name behind the avatar
    QString avatarUrl; // absolute, or empty for the initial
    QString initial;
    QString statusIcon;
    QColor statusColor;
    QString statusName;

    bool operator==(const TicketRowView&) const = default;
};

// The inbox's lines; a line that stays keeps its delegate across changes.
class TicketListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
    friend struct nimbrel::KeyedRows;

public:
    enum Role {
        KeyRole = Qt::UserRole + 1,
        SeparatorRole,
        TitleRole,
        PreviewRole,
        TimeRole,
        UnreadRole,
        UnreadTextRole,
        PersonRole,
        AvatarRole,
        InitialRole,
        StatusIconRole,
        StatusColorRole,
        StatusNameRole,
    };

    explicit TicketListModel(QObject* parent = nullptr);

    const QList<TicketRowView>& rows() const { return m_rows; }
    void setRows(QList<TicketRowView> rows);
    Q_INVOKABLE QString keyAt(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<TicketRowView> m_rows;
};

// The support inbox (route /app/support): an administrator's view of every
// ticket or a user's view of their own, with search on Enter, the archived
// conversations below a separator, unread counts and the selected
// conversation. It follows the ticket channel while it is shown: a new
// message is appended to its ticket, read receipts mark messages, and
// created or changed tickets reload the list.
class TicketsScreenController : public nimbrel::PageController {
    Q_OBJECT
    QML_ELEMENT
    // The administrator's view (every ticket, no "New Ticket").
    Q_PROPERTY(bool admin READ admin NOTIFY userChanged)
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY userChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    // The list's spinner: the user's view on every load, the administrator's
    // only while its list is empty.
    Q_PROPERTY(bool showSpinner READ showSpinner NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY stateChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(QAbstractListModel* rows READ rows CONSTANT)
    Q_PROPERTY(QString selectedId READ selectedId NOTIFY selectionChanged)
    Q_PROPERTY(nimbrel::Ticket selectedTicket READ selectedTicketValue NOTIFY selectionChanged)

public:
    explicit TicketsScreenController(QObject* parent = nullptr);
    ~TicketsScreenController() override;

    bool admin() const;
    bool signedIn() const;
    bool loading() const { return m_loading; }
    bool showSpinner() const;
    QString errorText() const { return m_error; }
    bool empty() const { return m_tickets.isEmpty(); }
    QString searchText() const { return m_search; }
    void setSearchText(const QString& text);
    TicketListModel* rows() { return &m_rows; }
    QString selectedId() const { return m_selected ? m_selected->id : QString(); }
    Ticket selectedTicketValue() const { return m_selected.value_or(Ticket()); }
    const QList<Ticket>& tickets() const { return m_tickets; }

    // Loads with the current search text ("Retry", pull to refresh, Enter).
    Q_INVOKABLE void reload();
    // The search field's Enter.
    Q_INVOKABLE void submitSearch(const QString& text);
    Q_INVOKABLE void select(const QString& id);
    // The list's line `row` (Enter on the current line); the separator selects nothing.
    Q_INVOKABLE void selectRow(int row);
    // The conversation's back control.
    Q_INVOKABLE void clearSelection();
    // "New Ticket": the create page over this one; the list reloads when it closes.
    Q_INVOKABLE void openNewTicket();

    QCoro::Task<> _load();
    // The conversation reports a changed ticket.
    Q_INVOKABLE void ticketUpdated(const nimbrel::Ticket& ticket);

    // The ticket channel's events (public so tests can drive them).
    void _onMessage(const TicketMessage& message);
    void _onMessageRead(const QString& ticketId, const QString& messageId, const QDateTime& readAt);
    void _onTicketRead(const Ticket& ticket);
    void _onTicketsChanged();
    void _onUnreadableMessage();

    // The clock the time labels are read against (tests set it).
    void setNow(std::optional<QDateTime> now) { m_now = std::move(now); }

Q_SIGNALS:
    void userChanged();
    void stateChanged();
    void searchTextChanged();
    void selectionChanged();

protected:
    void rootAttached() override;

private:
    void _setTickets(QList<Ticket> tickets);
    void _refreshRows();
    void _follow();
    QDateTime _now() const;

    QList<Ticket> m_tickets; // grouped order
    // Live changes that arrive while a load runs, applied again to its answer,
    // which the server may have read before them.
    struct ReadReceipt {
        QString ticketId;
        QString messageId;
        QDateTime readAt;
    };
    QList<TicketMessage> m_messagesWhileLoading;
    QList<ReadReceipt> m_readsWhileLoading;
    bool m_loading = true;
    QString m_error;
    QString m_search;
    std::optional<Ticket> m_selected;
    int m_loadGeneration = 0;
    std::optional<QDateTime> m_now;
    QPointer<TicketEvents> m_events;
    TicketListModel m_rows;
};

} // namespace nimbrel
