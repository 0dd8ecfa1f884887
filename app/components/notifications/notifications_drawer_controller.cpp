/*
 * Loads notifications page by page, takes in live ones, and marks or deletes them. m_entries holds
 * the records in list order; a change builds a new list and hands it to setEntries, which sorts a
 * copy and has the model turn the difference into row signals. Entries are followed by key rather
 * than by id or position, so a rollback finds its record after the list has shifted. The
 * operations are detached coroutines that check a guarded pointer to the controller after waiting.
 * Services must be set before start, which loads the first page, subscribes to the hub and starts
 * the clock.
 */
#include "notifications_drawer_controller.h"

#include "my_app.h"
#include "services/api_exceptions.h"
#include "services/api_service.h"
#include "services/unified_notification_service.h"

#include <QtCore/QJsonObject>
#include <QtCore/QLocale>
#include <QtCore/QSet>
#include <QtQml/QQmlEngine>

#include <algorithm>
#include <exception>

namespace nimbrel {

namespace {

// Starts an operation without waiting for it: its frame lives until it ends,
// and it checks by itself that the sheet still exists.
void startDetached(QCoro::Task<> task)
{
    Q_UNUSED(task);
}

} // namespace

NotificationsDrawerController::NotificationsDrawerController(QObject* parent)
    : PageController(parent)
    , m_model(this)
{
    m_clockTick.setInterval(kClockTickMs);
    // The tick changes no record; it makes views read the time texts again, so that "Just now" can
    // become "1m ago".
    connect(&m_clockTick, &QTimer::timeout, &m_model, &NotificationListModel::refreshTimes);
}

NotificationsDrawerController::~NotificationsDrawerController() = default;

void NotificationsDrawerController::componentComplete()
{
    // This comes before start, because the first load reads m_api at once. Services handed in
    // earlier are kept.
    if (!m_api)
        PageController::componentComplete();
    if (m_autoStart)
        start();
}

void NotificationsDrawerController::rootAttached()
{
    setServices(app()->apiService(), app()->notificationHub());
}

void NotificationsDrawerController::setServices(ApiService* api, UnifiedNotificationService* hub)
{
    m_api = api;
    if (m_hub == hub)
        return;
    m_hub = hub;
    // Before start there is nothing to move over, as start subscribes by itself. Operations
    // already running keep the API and hub they picked up at their beginning.
    if (m_started)
        subscribe();
}

void NotificationsDrawerController::subscribe()
{
    // Dropping the old connection first keeps a record from being delivered twice.
    disconnect(m_subscription);
    if (m_hub)
        m_subscription = connect(m_hub, &UnifiedNotificationService::notification, this,
            &NotificationsDrawerController::_onLiveNotification);
}

void NotificationsDrawerController::setClock(std::function<QDateTime()> clock)
{
    m_model.setClock(std::move(clock));
}

void NotificationsDrawerController::start()
{
    if (m_started)
        return;
    m_started = true;
    // The coroutine runs inside this call up to its first wait, so the loading state is already
    // set when start returns.
    startDetached(_loadNotifications());
    subscribe();
    m_clockTick.start();
}

bool NotificationsDrawerController::hasUnread() const
{
    return std::any_of(m_entries.cbegin(), m_entries.cend(), [](const Entry& e) { return !e.record.isRead; });
}

QList<AppNotification> NotificationsDrawerController::notifications() const
{
    // These are in list order: live records at the front, pages behind them as received.
    // displayed() gives the sorted order of the model instead.
    QList<AppNotification> out;
    out.reserve(m_entries.size());
    for (const Entry& e : m_entries)
        out.append(e.record);
    return out;
}

QList<AppNotification> NotificationsDrawerController::displayed() const
{
    QList<AppNotification> out;
    out.reserve(m_model.rows().size());
    for (const Entry& e : m_model.rows())
        out.append(e.record);
    return out;
}

void NotificationsDrawerController::setLoading(bool loading, bool loadingMore)
{
    // One signal covers both flags. Callers pass the current value of the flag they do not own, so
    // a first load and a further page can overlap without clearing each other's state.
    m_loading = loading;
    m_loadingMore = loadingMore;
    Q_EMIT stateChanged();
}

QList<NotificationsDrawerController::Entry> NotificationsDrawerController::entriesOf(
    const QList<AppNotification>& records)
{
    QList<Entry> out;
    out.reserve(records.size());
    for (const AppNotification& r : records)
        out.append({nextKey(), r});
    return out;
}

// --- loading -------------------------------------------------------------------

QCoro::Task<> NotificationsDrawerController::_loadNotifications()
{
    QPointer<NotificationsDrawerController> self(this);
    m_loading = true;
    m_error.reset();
    m_offset = 0;
    m_hasMore = true;
    Q_EMIT stateChanged();

    QPointer<ApiService> api = m_api;
    std::exception_ptr failure;
    ApiService::NotificationPage page;
    try {
        // Thrown here so that a missing API takes the same path as a failed request and ends up in
        // m_error.
        if (!api)
            throw ClientException(QStringLiteral("Exception: No connection to the server"));
        auto request = api->getNotifications(kPageSize, 0);
        page = co_await std::move(request);
    } catch (...) {
        // Only stored for now: m_error belongs to the controller, which may be gone by the time
        // the request fails.
        failure = std::current_exception();
    }
    if (!self)
        co_return; // the sheet was closed meanwhile
    if (failure) {
        m_error = failureText(failure);
        setLoading(false, m_loadingMore);
        co_return;
    }
    const int received = static_cast<int>(page.notifications.size());
    // The page replaces the whole list, and its records get new keys. After a reload the model
    // therefore drops all old rows and inserts the new ones as a block.
    setEntries(entriesOf(page.notifications));
    m_offset = kPageSize;
    // A full page is taken to mean that more may follow. If the records fill exactly two pages, a
    // third request brings an empty page and clears the flag.
    m_hasMore = received == kPageSize;
    setLoading(false, m_loadingMore);
}

QCoro::Task<> NotificationsDrawerController::_loadMoreNotifications()
{
    // m_loadingMore is set before the wait, so a second press during a request does not fetch the
    // same page twice.
    if (m_loadingMore || !m_hasMore)
        co_return;
    QPointer<NotificationsDrawerController> self(this);
    QPointer<ApiService> api = m_api;
    if (!api)
        co_return;
    setLoading(m_loading, true);

    bool failed = false;
    ApiService::NotificationPage page;
    try {
        auto request = api->getNotifications(kPageSize, m_offset);
        page = co_await std::move(request);
    } catch (...) {
        failed = true;
    }
    if (!self)
        co_return;
    // m_offset has not moved, so the next attempt asks for the same page.
    if (failed) {
        // Silent: the button is offered again.
        setLoading(m_loading, false);
        co_return;
    }
    const int received = static_cast<int>(page.notifications.size());
    // Read after the wait, so records that arrived live during the request are kept.
    QList<Entry> entries = m_entries;
    entries.append(entriesOf(page.notifications));
    setEntries(std::move(entries));
    m_offset += kPageSize;
    m_hasMore = received == kPageSize;
    setLoading(m_loading, false);
}

void NotificationsDrawerController::_onLiveNotification(const QJsonObject& data)
{
    try {
        // Parsing comes before any change, so an exception here leaves the list as it was.
        AppNotification record = AppNotification::fromJson(data);
        QList<Entry> entries = m_entries;
        entries.prepend({nextKey(), std::move(record)});
        setEntries(std::move(entries));
    } catch (const std::exception&) {
        // Unreadable: dropped (the hub has counted and alerted already).
    }
}

// --- marking and deleting ------------------------------------------------------

QCoro::Task<> NotificationsDrawerController::_markAsRead(QString id)
{
    // The id is a by-value parameter because it is used beyond the first wait, when a caller's
    // string may be gone. An entry that is already read ends the call without a request.
    auto it = std::find_if(
        m_entries.cbegin(), m_entries.cend(), [&id](const Entry& e) { return e.record.id == id && !e.record.isRead; });
    if (it == m_entries.cend())
        co_return; // already read (or gone)
    // Copied because setEntries replaces m_entries, after which the iterator is no longer valid.
    // The position is taken from it before that happens.
    const Entry before = *it;
    QList<Entry> entries = m_entries;
    entries[it - m_entries.cbegin()].record = before.record.withIsRead(true);
    setEntries(std::move(entries));

    QPointer<NotificationsDrawerController> self(this);
    QPointer<UnifiedNotificationService> hub = m_hub;
    QPointer<ApiService> api = m_api;
    bool failed = false;
    try {
        // The hub is preferred and the API is the fallback. With neither, nothing fails and the
        // mark stays local.
        if (hub) {
            auto mark = hub->markAsRead(id);
            co_await std::move(mark);
        } else if (api) {
            auto mark = api->markNotificationAsRead(id);
            co_await std::move(mark);
        }
    } catch (...) {
        failed = true;
    }
    if (!self || !failed)
        co_return;
    // The record as it was, in its place (if it is still listed).
    QList<Entry> restored = self->m_entries;
    // The search runs over the current list by key. If the entry was deleted or replaced by a
    // reload, no key matches and nothing is restored.
    for (Entry& e : restored) {
        if (e.key == before.key) {
            e.record = before.record;
            self->setEntries(std::move(restored));
            // The list being iterated has just been moved away, so the loop must end here.
            break;
        }
    }
}

QCoro::Task<> NotificationsDrawerController::_markAllAsRead()
{
    // Holds the state before marking; the copy shares its data with m_entries until one of them
    // changes.
    const QList<Entry> kept = m_entries;
    QList<Entry> entries = m_entries;
    for (Entry& e : entries) {
        if (!e.record.isRead)
            e.record = e.record.withIsRead(true);
    }
    setEntries(std::move(entries));

    QPointer<NotificationsDrawerController> self(this);
    QPointer<UnifiedNotificationService> hub = m_hub;
    QPointer<ApiService> api = m_api;
    bool failed = false;
    try {
        if (hub) {
            auto mark = hub->markAllAsRead();
            co_await std::move(mark);
        } else if (api) {
            auto mark = api->markAllNotificationsAsRead();
            co_await std::move(mark);
        }
    } catch (...) {
        failed = true;
    }
    if (!self || !failed)
        co_return;
    // Every record kept before goes back to how it was; records that arrived
    // live meanwhile stay as they are.
    QHash<quint64, AppNotification> before;
    for (const Entry& e : kept)
        before.insert(e.key, e.record);
    QList<Entry> restored = self->m_entries;
    for (Entry& e : restored) {
        // Say key 1 was unread and key 2 read, and key 3 arrived during the request: 1 becomes
        // unread again, 2 stays read, and 3 is not found and stays untouched. Entries deleted
        // meanwhile are not brought back.
        if (const auto found = before.constFind(e.key); found != before.cend())
            e.record = *found;
    }
    self->setEntries(std::move(restored));
}

QCoro::Task<> NotificationsDrawerController::_deleteNotification(QString id)
{
    QPointer<NotificationsDrawerController> self(this);
    QPointer<ApiService> api = m_api;
    // Having no API counts as a failure, so the view still hears deleteFailed.
    bool failed = !api;
    if (api) {
        try {
            auto request = api->deleteNotification(id);
            co_await std::move(request);
        } catch (...) {
            failed = true;
        }
    }
    if (!self)
        co_return;
    if (failed) {
        Q_EMIT self->deleteFailed(id);
        co_return;
    }
    // Unlike marking, deletion changes the list only after the request succeeded, so there is
    // nothing to roll back. Every entry with this id goes.
    QList<Entry> entries = self->m_entries;
    entries.removeIf([&id](const Entry& e) { return e.record.id == id; });
    self->setEntries(std::move(entries));
}

void NotificationsDrawerController::reload()
{
    startDetached(_loadNotifications());
}

void NotificationsDrawerController::loadMore()
{
    startDetached(_loadMoreNotifications());
}

void NotificationsDrawerController::_handleNotificationTap(const QString& id)
{
    startDetached(_markAsRead(id));
}

void NotificationsDrawerController::markAllAsRead()
{
    startDetached(_markAllAsRead());
}

void NotificationsDrawerController::deleteNotification(const QString& id)
{
    startDetached(_deleteNotification(id));
}

// --- the rules -----------------------------------------------------------------

namespace {

bool shownBefore(const AppNotification& a, const AppNotification& b)
{
    // Unread comes before read whatever the dates: an unread record from Monday stands above a
    // read one from Tuesday. Within each group the newest is first, and full ties keep their list
    // order through the stable sorts.
    if (a.isRead != b.isRead)
        return !a.isRead;
    return a.createdAt > b.createdAt;
}

} // namespace

QList<AppNotification> NotificationsDrawerController::_sortNotifications(const QList<AppNotification>& list)
{
    QList<AppNotification> sorted = list;
    std::stable_sort(sorted.begin(), sorted.end(), shownBefore);
    return sorted;
}

QString NotificationsDrawerController::_formatTimestamp(const QDateTime& createdAt, const QDateTime& now)
{
    // A creation time ahead of the clock gives a negative number and reads "Just now". Divisions
    // round down: 3599 seconds give "59m ago", 5400 give "1h ago", and from 604800, seven full
    // days, the date is shown.
    const qint64 seconds = createdAt.secsTo(now);
    if (seconds < 60)
        return QStringLiteral("Just now");
    if (seconds < 60 * 60)
        return QString::number(seconds / 60) + QStringLiteral("m ago");
    if (seconds < 24 * 60 * 60)
        return QString::number(seconds / (60 * 60)) + QStringLiteral("h ago");
    if (seconds < 7 * 24 * 60 * 60)
        return QString::number(seconds / (24 * 60 * 60)) + QStringLiteral("d ago");
    // The day as received, without moving it to local time.
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    return english.toString(createdAt, QStringLiteral("MMM d, yyyy"));
}

void NotificationsDrawerController::setEntries(QList<Entry> entries)
{
    m_entries = std::move(entries);
    // Only the copy is sorted; m_entries keeps its own order. listChanged comes last, when the
    // list and the model agree again.
    QList<Entry> target = m_entries;
    std::stable_sort(
        target.begin(), target.end(), [](const Entry& a, const Entry& b) { return shownBefore(a.record, b.record); });
    m_model.sync(target);
    Q_EMIT listChanged();
}

NotificationListModel::NotificationListModel(QObject* parent)
    : QAbstractListModel(parent)
    , m_clock([] { return QDateTime::currentDateTime(); })
{
}

// Works towards the target one announced step at a time, since views need each change framed by
// its begin and end calls. In the last loop, rows before i already match the target. With rows A,
// B, C and target B, D, A: C is removed, B is moved to 0 giving B, A, D is not found and is
// inserted at 1, and A then matches.
void NotificationListModel::sync(const QList<Entry>& target)
{
    // The fewest changes the views can animate: removals, then moves,
    // insertions and updates in place.
    if (target.isEmpty()) {
        if (!m_rows.isEmpty()) {
            beginResetModel();
            m_rows.clear();
            endResetModel();
        }
        return;
    }
    QSet<quint64> targetKeys;
    for (const Entry& e : target)
        targetKeys.insert(e.key);
    // Goes backwards so that a removal does not shift the rows still to be checked.
    for (qsizetype i = m_rows.size() - 1; i >= 0; --i) {
        if (targetKeys.contains(m_rows.at(i).key))
            continue;
        beginRemoveRows(QModelIndex(), static_cast<int>(i), static_cast<int>(i));
        m_rows.removeAt(i);
        endRemoveRows();
    }
    // No old row survived, or there was none, so a single insertion covers the whole list.
    if (m_rows.isEmpty()) {
        beginInsertRows(QModelIndex(), 0, static_cast<int>(target.size()) - 1);
        m_rows = target;
        endInsertRows();
        return;
    }
    for (qsizetype i = 0; i < target.size(); ++i) {
        const Entry& wanted = target.at(i);
        if (i >= m_rows.size() || m_rows.at(i).key != wanted.key) {
            // Rows before i are settled and row i was just compared, so the search starts behind
            // it. When i is already at the end, the search finds nothing and the entry is
            // appended.
            qsizetype j = i + 1;
            while (j < m_rows.size() && m_rows.at(j).key != wanted.key)
                ++j;
            if (j >= m_rows.size()) {
                beginInsertRows(QModelIndex(), static_cast<int>(i), static_cast<int>(i));
                m_rows.insert(i, wanted);
                endInsertRows();
                continue;
            }
            // j is greater than i here, so rows only move up, and the destination means the same
            // to Qt and to QList::move. A downward move would need a destination one higher for
            // Qt.
            beginMoveRows(QModelIndex(), static_cast<int>(j), static_cast<int>(j), QModelIndex(), static_cast<int>(i));
            m_rows.move(j, i);
            endMoveRows();
        }
        // Keys are equal at this point, so a difference can only lie in the record, such as a
        // changed read mark.
        if (!(m_rows.at(i).record == wanted.record)) {
            m_rows[i].record = wanted.record;
            Q_EMIT dataChanged(index(static_cast<int>(i)), index(static_cast<int>(i)));
        }
    }
}

void NotificationListModel::refreshTimes()
{
    // Naming the one role spares views from reading the others again. An empty model has no last
    // row to give as the end of the range.
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0), index(static_cast<int>(m_rows.size()) - 1), {TimeTextRole});
}

int NotificationListModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: rows have no children, so a valid parent has none to count.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant NotificationListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size())
        return {};
    const AppNotification& n = m_rows.at(index.row()).record;
    switch (role) {
    case IdRole:
        return n.id;
    case Qt::DisplayRole:
    case TitleRole:
        return n.title;
    case MessageRole:
        return n.message;
    case IsReadRole:
        return n.isRead;
    case TypeNameRole:
        return n.typeName();
    case IconRole:
        return n.icon();
    case ColorRole:
        return n.color();
    case TimeTextRole:
        // Computed at each read from the model's clock and never stored, so the text is as old as
        // the view's last read.
        return NotificationsDrawerController::_formatTimestamp(n.createdAt, m_clock());
    default:
        return {};
    }
}

QHash<int, QByteArray> NotificationListModel::roleNames() const
{
    // QML delegates bind to these names, so renaming one breaks them. The display role is left out
    // and gives the same value as "title".
    return {
        {IdRole, "notificationId"},
        {TitleRole, "title"},
        {MessageRole, "message"},
        {IsReadRole, "isRead"},
        {TypeNameRole, "typeName"},
        {IconRole, "iconName"},
        {ColorRole, "typeColor"},
        {TimeTextRole, "timeText"},
    };
}

} // namespace nimbrel
