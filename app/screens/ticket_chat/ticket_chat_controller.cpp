/*
 * Runs the conversation of one support ticket and turns it into list rows. The controller keeps
 * the loaded ticket, the page of messages shown and the entries still being sent; _refreshRows
 * builds the full row list from the last two, and the model works out the smallest change for the
 * view. Loads, refreshes and a change of ticket raise m_generation, and a ticket reply that finds
 * another number is dropped. Live events edit the shown page directly, without a request. Typing
 * notices go through m_typing, driven by one single-shot timer.
 */
#include "ticket_chat_controller.h"

#include "my_app.h"
#include "providers/auth_provider.h"
#include "services/api_exceptions.h"
#include "services/api_service.h"
#include "services/navigation_service.h"
#include "services/ticket_events.h"
#include "utils/keyed_rows.h"
#include "utils/logging.h"
#include "utils/toast_notification.h"

#include <QtCore/QDateTime>
#include <QtGui/QDesktopServices>

#include <algorithm>

namespace nimbrel {

using ticket_chat::PendingMessage;

// --- the lines --------------------------------------------------------------------

TicketChatModel::TicketChatModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

// Compares the lists by key and tells the view only what differs. With old rows c, b, a and new
// rows d, c, b, a, the old run starts at 1, so one row is inserted in front and none at the end.
void TicketChatModel::setRows(QList<ChatRowView> rows)
{
    // Where the current lines sit in the new list, as one run: the common
    // cases (older messages above, a new message or pending entry below)
    // then become one insertion on each side and changes in place.
    const qsizetype oldCount = m_rows.size();
    // Index in the new list of the first current row. It stays -1 when that row is gone or the
    // model is empty, and both cases leave the fast path.
    qsizetype below = -1;
    if (oldCount > 0) {
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (rows.at(i).key == m_rows.first().key) {
                below = i;
                break;
            }
        }
    }
    // The length is tested before the lambda runs, because the lambda reads rows up to below +
    // oldCount - 1 without checking the range.
    const bool oneRun = below >= 0 && below + oldCount <= rows.size() && [&] {
        for (qsizetype i = 0; i < oldCount; ++i) {
            if (rows.at(below + i).key != m_rows.at(i).key)
                return false;
        }
        return true;
    }();
    if (!oneRun) {
        // A pending entry replaced by its message, a line gone: row by row,
        // so the view keeps its place. A list mostly new (a reload after
        // paging far back) starts over.
        if (rows.size() * 2 < oldCount) {
            // With 100 old rows, 40 new ones give 80, which is below 100, and the model resets; 50
            // new ones give 100, which is not, and are applied row by row.
            beginResetModel();
            m_rows = std::move(rows);
            endResetModel();
        } else {
            KeyedRows::apply(this, m_rows, std::move(rows), [](const ChatRowView& r) { return r.key; });
        }
        return;
    }
    // Changes go out before either insertion, while old row i still has index i in the model.
    for (qsizetype i = 0; i < oldCount; ++i) {
        // Compares the whole row, not just the key, so an unchanged row causes no repaint.
        if (!(m_rows.at(i) == rows.at(below + i))) {
            m_rows[i] = rows.at(below + i);
            Q_EMIT dataChanged(index(int(i)), index(int(i)));
        }
    }
    if (below > 0) {
        beginInsertRows({}, 0, int(below - 1));
        // Walks backwards because each prepend pushes the earlier ones down: with two new rows,
        // row 1 goes in first and row 0 then lands ahead of it.
        for (qsizetype i = below - 1; i >= 0; --i)
            m_rows.prepend(rows.at(i));
        endInsertRows();
    }
    // What is left after the old run: 60 new rows with 20 old ones starting at 1 leave 39 to
    // append.
    const qsizetype above = rows.size() - below - oldCount;
    if (above > 0) {
        // Taken after the insertion in front, so it counts those rows too and names the true end
        // of the list.
        const int first = int(m_rows.size());
        beginInsertRows({}, first, first + int(above) - 1);
        m_rows.append(rows.mid(below + oldCount));
        endInsertRows();
    }
}

int TicketChatModel::indexOfKey(const QString& key) const
{
    // A linear search from row 0; -1 tells the caller that no row has the key.
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).key == key)
            return int(i);
    }
    return -1;
}

int TicketChatModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant TicketChatModel::data(const QModelIndex& index, int role) const
{
    // Turns away invalid, out of range and child indexes, so the lookup below needs no check of
    // its own.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ChatRowView& r = m_rows.at(index.row());
    switch (role) {
    case KeyRole:
        return r.key;
    case KindRole:
        return r.kind == ChatRowView::Kind::Message ? QStringLiteral("message")
            : r.kind == ChatRowView::Kind::Pending  ? QStringLiteral("pending")
                                                    : QStringLiteral("spinner");
    case OwnRole:
        return r.own;
    case AuthorRole:
        return r.authorName;
    case ContentRole:
        return r.content;
    case TimeRole:
        return r.time;
    case ReadRole:
        return r.read;
    case AttachmentsRole:
        return r.attachments;
    case UploadingRole:
        return r.uploading;
    case FailedRole:
        return r.failed;
    case FileNameRole:
        return r.fileName;
    case FileKindRole:
        return r.fileKind;
    case FileIconRole:
        return r.fileIcon;
    case FileTypeLabelRole:
        return r.fileTypeLabel;
    default:
        return {};
    }
}

QHash<int, QByteArray> TicketChatModel::roleNames() const
{
    // Delegates reach the roles by these names, so a role added to data() needs its entry here
    // too.
    return {{KeyRole, "key"}, {KindRole, "kind"}, {OwnRole, "own"}, {AuthorRole, "authorName"},
        {ContentRole, "content"}, {TimeRole, "time"}, {ReadRole, "read"}, {AttachmentsRole, "attachments"},
        {UploadingRole, "uploading"}, {FailedRole, "failed"}, {FileNameRole, "fileName"}, {FileKindRole, "fileKind"},
        {FileIconRole, "fileIcon"}, {FileTypeLabelRole, "fileTypeLabel"}};
}

// --- the panel --------------------------------------------------------------------

namespace {

QString kindName(ticket_chat::AttachmentKind kind)
{
    switch (kind) {
    case ticket_chat::AttachmentKind::Image:
        return QStringLiteral("image");
    case ticket_chat::AttachmentKind::Video:
        return QStringLiteral("video");
    case ticket_chat::AttachmentKind::Audio:
        return QStringLiteral("audio");
    // Leaves the switch for the shared return below. Having no default lets compilers that check
    // enum switches point out a kind added later.
    case ticket_chat::AttachmentKind::File:
        break;
    }
    return QStringLiteral("file");
}

} // namespace

TicketChatController::TicketChatController(QObject* parent)
    : PageController(parent)
{
    // Each tick works out the next deadline itself, so the timer must not repeat on its own.
    m_typingTimer.setSingleShot(true);
    connect(&m_typingTimer, &QTimer::timeout, this, &TicketChatController::_typingTick);
}

TicketChatController::~TicketChatController()
{
    _stop();
}

void TicketChatController::rootAttached()
{
    // Which messages count as the user's own depends on the signed-in user, so a change of account
    // rebuilds the rows.
    connect(app()->authProvider(), &AuthProvider::changed, this, [this] {
        _refreshRows();
        Q_EMIT stateChanged();
    });
    // Connected before the first request goes out, so an update signalled during that load is
    // noticed and starts a new one.
    _follow();
    _start();
}

bool TicketChatController::signedIn() const
{
    return app() && app()->authProvider()->user().has_value();
}

QString TicketChatController::_userId() const
{
    // Empty while nobody is signed in; _markShownRead relies on that to send no receipts.
    return app() && app()->authProvider()->user() ? app()->authProvider()->user()->id : QString();
}

qint64 TicketChatController::_now() const
{
    return m_clock ? m_clock() : QDateTime::currentMSecsSinceEpoch();
}

void TicketChatController::setClock(std::function<qint64()> clock)
{
    m_clock = std::move(clock);
}

void TicketChatController::setTicketId(const QString& id)
{
    if (m_ticketId == id)
        return;
    // Whatever belonged to the previous ticket goes, its typing included.
    _stop();
    // Must come after _stop, which posts to the id still held here; the other way round, the new
    // ticket would get the notices meant for the old one.
    m_ticketId = id;
    // Makes replies still on their way for the previous ticket fail their generation check.
    ++m_generation;
    m_ticket.reset();
    m_page = {};
    m_pending.clear();
    m_loadingMore = false;
    m_firstFrame = false;
    // A send begun on the previous ticket returns at its generation check without clearing this
    // flag, so it is cleared here.
    m_sending = false;
    m_otherTyping = false;
    m_otherRecording = false;
    m_error.clear();
    _refreshRows();
    Q_EMIT ticketIdChanged();
    Q_EMIT stateChanged();
    Q_EMIT indicatorChanged();
    // Without a root there is no service to ask yet; rootAttached then starts the load.
    if (app())
        _start();
}

void TicketChatController::_start()
{
    if (m_ticketId.isEmpty())
        return;
    // A QCoro task starts at the call and runs on after its handle is dropped. load() catches the
    // exceptions of its request itself, so nobody has to await it.
    auto run = load();
    Q_UNUSED(run);
}

void TicketChatController::_stop()
{
    m_typing.cancel();
    m_typingTimer.stop();
    // The other side stops seeing us type (or record); not awaited, errors ignored.
    if (app() && !m_ticketId.isEmpty() && m_ticket) {
        // Sent only for a ticket that has been loaded.
        auto typing = app()->apiService()->sendTypingIndicator(m_ticketId, false);
        auto recording = app()->apiService()->sendRecordingIndicator(m_ticketId, false);
        Q_UNUSED(typing);
        Q_UNUSED(recording);
    }
}

void TicketChatController::_follow()
{
    m_events = TicketEvents::follow(app(), this);
    // Without an event source the page still loads and sends, but nothing arrives by itself.
    if (!m_events)
        return;
    connect(m_events, &TicketEvents::ticketMessage, this, &TicketChatController::_onMessage);
    connect(m_events, &TicketEvents::messageRead, this, &TicketChatController::_onMessageRead);
    connect(m_events, &TicketEvents::userTyping, this, &TicketChatController::_onTyping);
    connect(m_events, &TicketEvents::userRecording, this, &TicketChatController::_onRecording);
    connect(m_events, &TicketEvents::ticketUpdated, this, [this] {
        // _refresh raises m_generation but does not touch m_loading. Run during a load, it would
        // get that load's reply dropped and leave the page loading, so a full load starts instead.
        if (m_ticket && !m_loading) {
            auto run = _refresh();
            Q_UNUSED(run);
        } else {
            _start();
        }
    });
}

// Fetches the ticket again behind the conversation on screen. Unlike load, it sets neither
// m_loading nor m_error.
QCoro::Task<> TicketChatController::_refresh()
{
    MyApp* root = app();
    if (!root || m_ticketId.isEmpty())
        co_return;
    const int generation = ++m_generation;
    const auto alive = this->alive();
    std::optional<Ticket> loaded;
    try {
        auto get = root->apiService()->getTicket(m_ticketId);
        loaded = co_await std::move(get);
    } catch (const std::exception&) {
        // The conversation on screen stays; a later update tries again.
    }
    // An empty result means that the request failed.
    if (!alive || generation != m_generation || !loaded)
        co_return;
    // As many messages as are on screen, so a reader of older ones keeps their place.
    m_page = ticket_chat::firstPage(loaded->messages, int(m_page.shown.size()));
    // Moved only after firstPage above has read the messages out of it.
    m_ticket = std::move(loaded);
    // Handlers run inside this call and may close the page or switch the ticket, hence the second
    // check after it.
    Q_EMIT updated(*m_ticket);
    if (!alive || generation != m_generation)
        co_return;
    _refreshRows();
    Q_EMIT stateChanged();
    _markShownRead();
}

// Fetches the ticket and starts over from its first page. On failure, the ticket and page held so
// far stay and only the error changes.
QCoro::Task<> TicketChatController::load()
{
    MyApp* root = app();
    if (!root || m_ticketId.isEmpty())
        co_return;
    // Raised at the start, so calling load again overtakes a request still running.
    const int generation = ++m_generation;
    m_loading = true;
    m_error.clear();
    Q_EMIT stateChanged();
    const auto alive = this->alive();
    std::optional<Ticket> loaded;
    QString failure;
    try {
        auto get = root->apiService()->getTicket(m_ticketId);
        loaded = co_await std::move(get);
    } catch (const std::exception& e) {
        failure = failureText(e);
    }
    // Gone, moved to another ticket, or overtaken by a later load.
    if (!alive || generation != m_generation)
        co_return;
    if (loaded) {
        m_page = ticket_chat::firstPage(loaded->messages);
        m_ticket = std::move(loaded);
        // Lets frameDrawn report once more, now for the content just loaded.
        m_firstFrame = false;
        Q_EMIT updated(*m_ticket);
        if (!alive || generation != m_generation)
            co_return;
    } else {
        m_error = failure;
    }
    // An overtaken load returns before this line, so the flag stays set until the newest one ends.
    m_loading = false;
    _refreshRows();
    Q_EMIT stateChanged();
    if (m_ticket && m_error.isEmpty())
        _markShownRead();
}

void TicketChatController::loadMore()
{
    if (m_loadingMore || !m_page.hasMore || !m_ticket)
        return;
    m_loadingMore = true;
    // The ticket already holds every message: paging takes the next older
    // slice of it at once, without a request.
    m_page = ticket_chat::olderPage(m_ticket->messages, m_page);
    m_loadingMore = false;
    _refreshRows();
    Q_EMIT stateChanged();
}

void TicketChatController::frameDrawn()
{
    // Counts only a frame drawn with a loaded ticket, and only the first. The signal below may
    // cause another frame, which stops here.
    if (m_firstFrame || m_loading || !m_ticket)
        return;
    m_firstFrame = true;
    Q_EMIT stateChanged();
}

void TicketChatController::takeTicket(const Ticket& ticket)
{
    // A ticket handed over late, after the page has moved to another one, is ignored.
    if (ticket.id != m_ticketId)
        return;
    m_ticket = ticket;
    Q_EMIT stateChanged();
    Q_EMIT updated(ticket);
}

void TicketChatController::closePage()
{
    if (app())
        app()->navigationService()->navigateTo(QStringLiteral("/app/support"));
}

QString TicketChatController::title() const
{
    return m_ticket ? m_ticket->title : QString();
}

QString TicketChatController::statusLabel() const
{
    return m_ticket ? Tickets::headerLabel(m_ticket->status) : QString();
}

QColor TicketChatController::statusColor() const
{
    return m_ticket ? Tickets::headerColor(m_ticket->status) : QColor();
}

QString TicketChatController::indicatorText() const
{
    // Recording takes precedence when both flags are set.
    if (m_otherRecording)
        return QStringLiteral("Recording audio...");
    if (m_otherTyping)
        return QStringLiteral("Typing...");
    return {};
}

QString TicketChatController::composerHint() const
{
    return archived() ? QStringLiteral("Ticket closed") : QStringLiteral("Message");
}

// Rebuilds the list from scratch, pending entries first and each group in reverse: pending p1, p2
// and messages m1, m2 give p2, p1, m2, m1. Any change to m_pending or m_page shows only after this
// has run.
void TicketChatController::_refreshRows()
{
    const QString userId = _userId();
    const QString base = app() ? app()->config().serverBaseUrl() : QString();
    QList<ChatRowView> rows;
    rows.reserve(m_pending.size() + m_page.shown.size() + 1);
    for (auto it = m_pending.crbegin(); it != m_pending.crend(); ++it) {
        const PendingMessage& e = *it;
        ChatRowView row;
        // The temporary id is the row's key, and setRows matches rows by key, so it must differ
        // from the key of any other row.
        row.key = e.id;
        row.kind = ChatRowView::Kind::Pending;
        row.own = true;
        row.authorName = e.authorName;
        row.content = e.content;
        row.time = ticket_chat::timeText(e.timestamp);
        row.uploading = e.isUploading;
        row.failed = e.hasFailed;
        // The file fields keep their defaults for an entry that is only text.
        if (ticket_chat::carriesFile(e)) {
            row.fileName = e.fileName;
            row.fileKind = kindName(ticket_chat::attachmentKind(e.fileName));
            row.fileIcon = ticket_chat::fileIcon(e.fileName);
            row.fileTypeLabel = ticket_chat::fileTypeLabel(e.fileName);
        }
        rows.append(row);
    }
    for (auto it = m_page.shown.crbegin(); it != m_page.shown.crend(); ++it) {
        const TicketMessage& m = *it;
        ChatRowView row;
        row.key = m.id;
        row.own = ticket_chat::isOwn(m, userId);
        row.authorName = m.author.name;
        row.content = m.content;
        row.time = ticket_chat::timeText(m.createdAt);
        // Only the presence of a read time matters to the row, not its value.
        row.read = m.readAt.has_value();
        for (const TicketAttachment& a : m.attachments) {
            row.attachments.append(
                QVariantMap {{QStringLiteral("kind"), kindName(ticket_chat::attachmentKind(a.fileName))},
                    {QStringLiteral("url"), a.absoluteFileUrl(base)}, {QStringLiteral("fileName"), a.fileName},
                    {QStringLiteral("label"), ticket_chat::attachmentLabel(a.fileName)},
                    {QStringLiteral("sizeText"), ticket_chat::fileSizeText(a.fileSize)},
                    {QStringLiteral("icon"), ticket_chat::fileIcon(a.fileName)},
                    {QStringLiteral("mimeType"), a.mimeType}, {QStringLiteral("duration"), a.durationValue()}});
        }
        rows.append(row);
    }
    if (m_loadingMore) {
        ChatRowView spinner;
        spinner.key = QStringLiteral("loading-more");
        spinner.kind = ChatRowView::Kind::Spinner;
        rows.append(spinner);
    }
    m_rows.setRows(std::move(rows));
}

// --- read receipts ----------------------------------------------------------------

void TicketChatController::_markShownRead()
{
    const QString userId = _userId();
    // Without a user id, own messages cannot be told from the other side's.
    if (userId.isEmpty())
        return;
    const QStringList ids = ticket_chat::unreadIds(m_page.shown, userId);
    if (!ids.isEmpty())
        _markRead(ids);
}

void TicketChatController::_markRead(QStringList ids)
{
    if (!app())
        return;
    // Failures are ignored; local read marks change only through the channel.
    auto post = app()->apiService()->markTicketMessagesRead(m_ticketId, std::move(ids));
    Q_UNUSED(post);
}

// --- live events ------------------------------------------------------------------

void TicketChatController::_onMessage(const TicketMessage& message)
{
    // Events for other tickets can arrive on the same signal.
    if (message.ticketId != m_ticketId)
        return;
    // An empty result means that this message changes nothing, so no rows are rebuilt and no
    // receipt is sent.
    const auto added = ticket_chat::withLiveMessage(m_page.shown, m_pending, message);
    if (!added)
        return;
    m_page.shown = added->shown;
    // Both lists are replaced before the one rebuild, so the view gets a sent message and the end
    // of its pending entry in the same pass.
    m_pending = added->pending;
    _refreshRows();
    Q_EMIT stateChanged();
    // Messages that arrive live are acknowledged one by one here; _markShownRead covers those that
    // came with the ticket.
    if (ticket_chat::needsReceipt(message, _userId()))
        _markRead({message.id});
}

void TicketChatController::_onMessageRead(const QString& ticketId, const QString& messageId, const QDateTime& readAt)
{
    // An event without a message id or a valid time cannot mark anything.
    if (ticketId != m_ticketId || messageId.isEmpty() || !readAt.isValid())
        return;
    auto read = ticket_chat::withMessageRead(m_page.shown, messageId, readAt);
    // Nothing changed, so the rows need no rebuild.
    if (!read)
        return;
    m_page.shown = std::move(*read);
    _refreshRows();
}

void TicketChatController::_onTyping(const QString& ticketId, bool isTyping)
{
    // Repeated notices of the same state send no signal.
    if (ticketId != m_ticketId || m_otherTyping == isTyping)
        return;
    m_otherTyping = isTyping;
    Q_EMIT indicatorChanged();
}

void TicketChatController::_onRecording(const QString& ticketId, bool isRecording)
{
    if (ticketId != m_ticketId || m_otherRecording == isRecording)
        return;
    m_otherRecording = isRecording;
    Q_EMIT indicatorChanged();
}

// --- emoji picker -----------------------------------------------------------------

namespace {
// Shared by every conversation of the session.
QStringList& recentEmojis()
{
    // Created at the first call and kept until the program ends. Callers get a reference, which is
    // how emojiUsed replaces the list.
    static QStringList recent;
    return recent;
}
} // namespace

void TicketChatController::toggleEmojiPanel()
{
    // On an archived ticket an open panel can still be closed, but a closed one cannot be opened.
    if (archived() && !m_emojiOpen)
        return;
    m_emojiOpen = !m_emojiOpen;
    Q_EMIT emojiChanged();
}

void TicketChatController::setEmojiSearch(const QString& text)
{
    if (m_emojiSearch == text)
        return;
    m_emojiSearch = text;
    Q_EMIT emojiChanged();
}

QVariantList TicketChatController::emojis() const
{
    // Built anew at each call from the recent list and the search text; emojiChanged tells the
    // view to ask again.
    QVariantList out;
    for (const ticket_chat::Emoji& e : ticket_chat::emojiChoices(recentEmojis(), m_emojiSearch))
        out.append(QVariantMap {{QStringLiteral("glyph"), e.glyph}, {QStringLiteral("name"), e.name}});
    return out;
}

void TicketChatController::emojiUsed(const QString& glyph)
{
    // The open picker keeps its order; the next one shows the change.
    recentEmojis() = ticket_chat::withRecentEmoji(recentEmojis(), glyph);
}

// --- typing -----------------------------------------------------------------------

void TicketChatController::setComposerText(const QString& text)
{
    // Also stops echoes: when the view writes back text it was given through composerReplaced,
    // m_composer already holds it and no typing is reported.
    if (text == m_composer)
        return;
    m_composer = text;
    // Read before textChanged updates it, so that the signal below goes out only when the answer
    // flips.
    const bool had = m_typing.hasText();
    m_typing.textChanged(text, _now());
    // Posts that are already due go out first; the timer is then set for whatever comes next.
    _runTypingPosts();
    _scheduleTyping();
    if (had != m_typing.hasText())
        Q_EMIT hasTextChanged();
}

void TicketChatController::_typingTick()
{
    // Moves the typing state to the present before asking it for posts and for its next deadline.
    m_typing.advance(_now());
    _runTypingPosts();
    _scheduleTyping();
}

void TicketChatController::_runTypingPosts()
{
    for (bool isTyping : m_typing.takePosts())
        _postTyping(isTyping);
}

void TicketChatController::_scheduleTyping()
{
    const auto due = m_typing.nextDue();
    if (!due) {
        // Nothing is waiting, so the timer rests until the text changes again.
        m_typingTimer.stop();
        return;
    }
    // Turns the deadline into a wait: due at 5000 with the clock at 4200 gives 800 ms. A deadline
    // already past gives 0 and fires on the next pass of the event loop.
    m_typingTimer.start(int(std::max<qint64>(0, *due - _now())));
}

void TicketChatController::_postTyping(bool isTyping)
{
    if (!app() || m_ticketId.isEmpty())
        return;
    auto post = app()->apiService()->sendTypingIndicator(m_ticketId, isTyping);
    Q_UNUSED(post);
}

// --- sending ----------------------------------------------------------------------

void TicketChatController::send()
{
    auto run = sendAsync();
    Q_UNUSED(run);
}

QCoro::Task<> TicketChatController::sendAsync()
{
    MyApp* root = app();
    const QString text = m_composer.trimmed();
    // One message at a time: a second send is ignored while the first is under way, and its text
    // stays in the composer.
    if (!root || text.isEmpty() || m_sending || !m_ticket || archived())
        co_return;
    m_typing.cancel();
    m_typingTimer.stop();
    // Posted directly, not through takePosts, because the typing state has just been cancelled.
    _postTyping(false);

    PendingMessage entry;
    // Keeps temporary ids apart when the clock stands still or steps back: after 1000, a clock at
    // 1000 or at 990 both give 1001.
    m_lastTempMs = std::max(QDateTime::currentMSecsSinceEpoch(), m_lastTempMs + 1);
    entry.id = ticket_chat::temporaryId(m_lastTempMs);
    entry.content = text;
    entry.isUploading = true;
    entry.timestamp = QDateTime::currentDateTime();
    if (const auto& user = root->authProvider()->user()) {
        entry.authorId = user->id;
        entry.authorName = user->name;
        entry.authorAvatar = user->avatarUrl.value_or(QString());
    }
    // The entry is looked up by this id after the wait, as live events may have changed m_pending
    // by then and a position would no longer hold.
    const QString entryId = entry.id;
    // Set before the signals below, so a handler that calls send again is turned away.
    m_sending = true;
    m_pending.append(entry);
    _refreshRows();
    Q_EMIT stateChanged();

    // Cleared before composerReplaced, so a view that reports its emptied field finds the text
    // already equal.
    m_composer.clear();
    Q_EMIT hasTextChanged();
    Q_EMIT composerReplaced(QString());

    const auto alive = this->alive();
    const int generation = m_generation;
    QString failure;
    bool refused = false;
    bool sent = false;
    try {
        auto post = root->apiService()->postTicketMessage(m_ticketId, text);
        co_await std::move(post);
        // Reached only when the post did not throw. Success has its own flag because a failure
        // text might be empty.
        sent = true;
    } catch (const ApiException& e) {
        // Handlers are tried in order, so the specific type stands before the general one.
        failure = failureText(e);
        refused = true;
    } catch (const std::exception& e) {
        failure = failureText(e);
    }
    if (!alive || generation != m_generation)
        co_return;
    if (sent) {
        // It stays until the real message arrives on the channel.
        for (PendingMessage& e : m_pending) {
            // If the live message came before this reply and took the entry with it, nothing
            // matches and nothing needs doing.
            if (e.id == entryId)
                e.isUploading = false;
        }
    } else {
        // A failed entry leaves the list altogether; the toast is what tells the user.
        m_pending.removeIf([&entryId](const PendingMessage& e) { return e.id == entryId; });
        ToastNotification::forRoot(root)->show(QStringLiteral("Error sending message: ") + failure, ToastType::Info);
        // A message the server refused (an archived ticket) is given back to
        // the composer so nothing typed is lost; nothing is restored over
        // text typed meanwhile.
        if (refused && m_composer.isEmpty()) {
            // Set before the signals, so the view's echo of this text stops at the comparison in
            // setComposerText and is not reported as typing.
            m_composer = text;
            m_typing.setTextQuietly(text);
            Q_EMIT hasTextChanged();
            Q_EMIT composerReplaced(text);
        }
    }
    // Cleared after success and failure alike, so the next message can go out.
    m_sending = false;
    _refreshRows();
    Q_EMIT stateChanged();
}

} // namespace nimbrel
