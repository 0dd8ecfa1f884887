#pragma once

#include "screens/page_controller.h"

#include "models/app_notification.h"

#include <QtCore/QAbstractListModel>
#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QTimer>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>

namespace nimbrel {

class ApiService;
class MyApp;
class UnifiedNotificationService;

// The records of the notifications sheet in display order, as a list model.
// The sheet's controller hands it each new order; it moves, inserts, removes
// and updates rows so that views keep their place and can animate.
class NotificationListModel : public QAbstractListModel {
    Q_OBJECT
    // The sheet's controller that owns the list (for the cards' taps and swipes).
    Q_PROPERTY(QObject* controller READ parent CONSTANT)

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        TitleRole,
        MessageRole,
        IsReadRole,
        TypeNameRole,
        IconRole,
        ColorRole,
        TimeTextRole,
    };
    Q_ENUM(Role)

    // A record with a key of its own: live records are not checked against
    // those already listed, so ids may repeat.
    struct Entry {
        quint64 key;
        AppNotification record;
    };

    explicit NotificationListModel(QObject* parent = nullptr);

    // The current time, for the relative times.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    // Brings the rows to `target`, in that order.
    void sync(const QList<Entry>& target);
    // The relative times changed (the clock moved on).
    void refreshTimes();
    const QList<Entry>& rows() const { return m_rows; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    std::function<QDateTime()> m_clock;
    QList<Entry> m_rows;
};

// The notifications sheet's list (NotificationsDrawer.qml). Its state lives
// while the sheet is open: the records fetched page by page (20 at a time)
// plus those that arrived live at the head, the paging offset and flags, and
// the first page's error. As a model it lists the records in display order
// (unread first, newest first within each group); the stored order is kept
// for paging. Every continuation checks that the sheet still exists.
class NotificationsDrawerController : public nimbrel::PageController {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(bool loadingMore READ loadingMore NOTIFY stateChanged)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY stateChanged)
    Q_PROPERTY(int offset READ offset NOTIFY stateChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
    Q_PROPERTY(int count READ count NOTIFY listChanged)
    Q_PROPERTY(bool hasUnread READ hasUnread NOTIFY listChanged)
    // Starts loading on its own once made by QML (false: call start()).
    Q_PROPERTY(bool autoStart MEMBER m_autoStart NOTIFY autoStartChanged)
    // The list model of the records in display order (a NotificationListModel).
    Q_PROPERTY(QObject* model READ listModel CONSTANT)

public:
    static constexpr int kPageSize = 20;
    // How often the relative times are brought up to date.
    static constexpr int kClockTickMs = 30000;

    using Entry = NotificationListModel::Entry;

    explicit NotificationsDrawerController(QObject* parent = nullptr);
    ~NotificationsDrawerController() override;

    // Where the pages come from and where marks go (QML: the engine's root's).
    // Without a hub, marks go straight to the server and nothing arrives live.
    void setServices(ApiService* api, UnifiedNotificationService* hub);
    // The current time, for the relative times (tests fix it).
    void setClock(std::function<QDateTime()> clock);

    // Loads the first page, and subscribes to the live notifications.
    Q_INVOKABLE void start();

    bool loading() const { return m_loading; }
    bool loadingMore() const { return m_loadingMore; }
    bool hasMore() const { return m_hasMore; }
    int offset() const { return m_offset; }
    bool hasError() const { return m_error.has_value(); }
    QString errorText() const { return m_error.value_or(QString()); }
    int count() const { return static_cast<int>(m_entries.size()); }
    bool hasUnread() const;

    // The records in stored order (fetched pages, live ones at the head).
    QList<AppNotification> notifications() const;
    // The records in display order (what the model lists).
    QList<AppNotification> displayed() const;

    // First page (also pull-to-refresh and "Retry"). Completes when it has been applied.
    QCoro::Task<> _loadNotifications();
    // The next page ("Load more"); does nothing while one loads or when there is no more.
    QCoro::Task<> _loadMoreNotifications();
    // Marks the record read at once, asks the hub, and puts it back when that fails.
    QCoro::Task<> _markAsRead(QString id);
    QCoro::Task<> _markAllAsRead();
    // Removes every record with that id once the server has deleted it.
    QCoro::Task<> _deleteNotification(QString id);

    // For QML: the same operations without waiting.
    Q_INVOKABLE void reload();
    Q_INVOKABLE void loadMore();
    // A tap on a card: marks it read when unread; nothing else (no navigation).
    Q_INVOKABLE void _handleNotificationTap(const QString& id);
    Q_INVOKABLE void markAllAsRead();
    Q_INVOKABLE void deleteNotification(const QString& id);

    // --- the rules ---------------------------------------------------------
    // Unread before read, newer first within each group; equal ones keep their order.
    static QList<AppNotification> _sortNotifications(const QList<AppNotification>& list);
    // "Just now", "5m ago", "3h ago", "6d ago", or "Jan 5, 2025" from a week on.
    static QString _formatTimestamp(const QDateTime& createdAt, const QDateTime& now);

    NotificationListModel* rows() { return &m_model; }
    QObject* listModel() { return &m_model; }

    void componentComplete() override;

Q_SIGNALS:
    void stateChanged();
    void listChanged();
    void autoStartChanged();
    // The delete request for that id failed: the card comes back.
    void deleteFailed(const QString& id);

protected:
    // The root's server access and notification hub.
    void rootAttached() override;

private:
    void _onLiveNotification(const QJsonObject& data);
    // Follows the hub's notification stream (none without a hub).
    void subscribe();
    quint64 nextKey() { return m_nextKey++; }
    QList<Entry> entriesOf(const QList<AppNotification>& records);
    // Makes `entries` the stored list and brings the model to the new display order.
    void setEntries(QList<Entry> entries);
    void setLoading(bool loading, bool loadingMore);

    QPointer<ApiService> m_api;
    QPointer<UnifiedNotificationService> m_hub;
    QMetaObject::Connection m_subscription;
    NotificationListModel m_model;
    QTimer m_clockTick;
    bool m_autoStart = true;
    bool m_started = false;

    QList<Entry> m_entries; // stored order
    quint64 m_nextKey = 1;
    bool m_loading = true;
    bool m_loadingMore = false;
    bool m_hasMore = true;
    int m_offset = 0;
    std::optional<QString> m_error;
};

} // namespace nimbrel
