/*
 * Loads one room booking, turns it into sectioned rows for the details list, and sends an approval
 * or a rejection for it. The load starts once both the id and the root are known, whichever comes
 * last. Decisions run through _decide, guarded by m_busy, and end in a message, followed by
 * closeRequested when they succeed. Title, status, error text, actions and rows all derive from
 * m_booking, so load() signals them together.
 */
#include "room_booking_details_controller.h"

#include "my_app.h"
#include "platform/platform_registry.h"
#include "platform/share_target.h"
#include "providers/auth_provider.h"
#include "services/api_service.h"
#include "utils/toast_notification.h"
#include "utils/us_english.h"

#include <QtCore/QLocale>

namespace nimbrel {

namespace {

} // namespace

// --- rows ---------------------------------------------------------------------

RoomBookingDetailRows::RoomBookingDetailRows(QObject* parent)
    : QAbstractListModel(parent)
{
}

// Builds the display lines in one pass by comparing each row's section with its neighbours'. Rows
// in sections A, A, B give five lines: heading A, a first row, a last row, heading B, and a row
// that is both first and last. Rows of one section must be adjacent, or its heading appears again.
void RoomBookingDetailRows::setRows(QList<RoomBookingDetailRow> rows)
{
    // The lines hold indexes into m_rows, so both lists are replaced inside one reset and views
    // never read a mix of old and new.
    beginResetModel();
    m_rows = std::move(rows);
    m_lines.clear();
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        const QString& section = m_rows.at(i).section;
        const bool first = i == 0 || m_rows.at(i - 1).section != section;
        const bool last = i == m_rows.size() - 1 || m_rows.at(i + 1).section != section;
        if (first)
            m_lines.append({-1, section});
        m_lines.append({i, section, first, last});
    }
    endResetModel();
}

int RoomBookingDetailRows::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_lines.size());
}

QVariant RoomBookingDetailRows::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Line& line = m_lines.at(index.row());
    // A heading has row -1, so each role that reads m_rows tests for it first; at(-1) would be out
    // of range.
    const bool heading = line.row < 0;
    switch (role) {
    case HeadingRole:
        return heading;
    case SectionRole:
        return line.section;
    case KeyRole:
        return heading ? QString() : m_rows.at(line.row).key;
    case LabelRole:
        return heading ? line.section : m_rows.at(line.row).label;
    case ValueRole:
        return heading ? QString() : m_rows.at(line.row).value;
    case FirstRole:
        return line.first;
    case LastRole:
        return line.last;
    default:
        return {};
    }
}

QHash<int, QByteArray> RoomBookingDetailRows::roleNames() const
{
    return {{HeadingRole, "heading"}, {SectionRole, "section"}, {KeyRole, "rowKey"}, {LabelRole, "label"},
        {ValueRole, "value"}, {FirstRole, "first"}, {LastRole, "last"}};
}

// --- the record's texts ---------------------------------------------------------

QList<RoomBookingDetailRow> RoomBookingDetailsController::detailRows(const RoomBooking& b)
{
    const QString roomInfo = QStringLiteral("Room Information");
    const QString schedule = QStringLiteral("Schedule");
    const QString details = QStringLiteral("Details");
    const QString bookingInfo = QStringLiteral("Booking Info");
    QList<RoomBookingDetailRow> rows;

    // Rows go in section by section, as setRows opens a new heading at each change of section. Six
    // rows are always there; capacity, purpose, vertical and creation time add up to four more.
    rows.append({roomInfo, QStringLiteral("room"), QStringLiteral("Room"), Rooms::spacedName(b.room)});
    if (b.capacity)
        rows.append({roomInfo, QStringLiteral("capacity"), QStringLiteral("Capacity"), QString::number(*b.capacity)});

    // When day() gives no valid date, the record's own text is shown instead.
    const QDate day = b.day();
    rows.append({schedule, QStringLiteral("date"), QStringLiteral("Date"),
        day.isValid() ? usEnglish().toString(day, QStringLiteral("dddd, MMM d, yyyy")) : b.date});
    rows.append(
        {schedule, QStringLiteral("time"), QStringLiteral("Time"), b.startTime + QStringLiteral(" – ") + b.endTime});

    if (!b.purpose.isEmpty())
        rows.append({details, QStringLiteral("purpose"), QStringLiteral("Purpose"), b.purpose});
    rows.append({details, QStringLiteral("attendees"), QStringLiteral("Attendees"), QString::number(b.attendees)});
    if (b.vertical && !b.vertical->isEmpty())
        rows.append({details, QStringLiteral("vertical"), QStringLiteral("Vertical"), *b.vertical});

    rows.append({bookingInfo, QStringLiteral("bookedBy"), QStringLiteral("Booked by"), b.bookedByName});
    // The moment as the server wrote it, in its own offset.
    if (b.createdAt && b.createdAt->isValid())
        rows.append({bookingInfo, QStringLiteral("created"), QStringLiteral("Created"),
            usEnglish().toString(*b.createdAt, QStringLiteral("MMM d, yyyy • HH:mm"))});
    rows.append(
        {bookingInfo, QStringLiteral("status"), QStringLiteral("Status"), RoomBookingStatuses::label(b.status)});
    return rows;
}

QString RoomBookingDetailsController::shareText(const RoomBooking& b)
{
    // The date goes out as the record holds it, without the formatting of detailRows, and a
    // booking without a purpose ends after the time line.
    QString text = QStringLiteral("Room Booking: ") + Rooms::spacedName(b.room) + QStringLiteral("\nDate: ") + b.date
        + QStringLiteral("\nTime: ") + b.startTime + QStringLiteral(" - ") + b.endTime + QLatin1Char('\n');
    if (!b.purpose.isEmpty())
        text += QStringLiteral("Purpose: ") + b.purpose + QLatin1Char('\n');
    return text;
}

// --- the screen -------------------------------------------------------------------

RoomBookingDetailsController::RoomBookingDetailsController(QObject* parent)
    : PageController(parent)
{
}

void RoomBookingDetailsController::rootAttached()
{
    // The actions follow the active role (a role switch while the sheet is open).
    connect(app()->authProvider(), &AuthProvider::changed, this, &RoomBookingDetailsController::actionsChanged);
    Q_EMIT actionsChanged();
    // An id set before the root was known could not be loaded by setRoomBookingId, so its load
    // starts here.
    if (!m_id.isEmpty())
        load();
}

void RoomBookingDetailsController::setRoomBookingId(const QString& id)
{
    if (m_id == id)
        return;
    m_id = id;
    Q_EMIT roomBookingIdChanged();
    if (app() && !m_id.isEmpty())
        load();
}

QString RoomBookingDetailsController::errorText() const
{
    // m_loading is true from construction, so no error shows before a first load has ended. A load
    // that ends with neither a record nor a failure text gets the not-found text.
    if (m_loading || m_booking)
        return {};
    return m_error.isEmpty() ? QStringLiteral("Room booking not found") : m_error;
}

QString RoomBookingDetailsController::title() const
{
    return m_booking ? Rooms::spacedName(m_booking->room) : QString();
}

QString RoomBookingDetailsController::status() const
{
    return m_booking ? m_booking->status : QString();
}

// Worked out afresh on each call from the record and the current user, so _decide can use it as
// its own precondition.
bool RoomBookingDetailsController::showActions() const
{
    if (!m_booking || m_booking->status != RoomBookingStatuses::Pending || !app())
        return false;
    const auto& user = app()->authProvider()->user();
    return user && (user->role == UserRole::ADMIN || user->role == UserRole::MANAGER);
}

// Loads can overlap when the id changes quickly. The state is cleared before the request, so the
// former record is neither shown nor open to a decision during the wait.
QCoro::Task<> RoomBookingDetailsController::load()
{
    MyApp* root = app();
    if (!root || m_id.isEmpty())
        co_return;
    // If id A loads as generation 1 and id B as 2, A's late reply finds 1 against 2 and leaves B's
    // state alone.
    const int generation = ++m_loadGeneration;
    m_loading = true;
    m_booking.reset();
    m_error.clear();
    m_rows.setRows({});
    Q_EMIT stateChanged();
    Q_EMIT actionsChanged();
    const auto alive = this->alive();
    std::optional<RoomBooking> loaded;
    QString failure;
    try {
        auto get = root->apiService()->getRoomBooking(m_id);
        loaded = co_await std::move(get);
    } catch (const std::exception& e) {
        failure = failureText(e);
    }
    // Dropped when the screen has gone, or when a later load (another id) has started.
    if (!alive || generation != m_loadGeneration)
        co_return;
    m_booking = std::move(loaded);
    m_error = failure;
    m_loading = false;
    m_rows.setRows(m_booking ? detailRows(*m_booking) : QList<RoomBookingDetailRow>());
    Q_EMIT stateChanged();
    Q_EMIT actionsChanged();
}

void RoomBookingDetailsController::approve()
{
    // The returned task is dropped; a QCoro task starts at once and runs on without its handle.
    _approve();
}

void RoomBookingDetailsController::reject(const QString& reason)
{
    _reject(reason);
}

QCoro::Task<> RoomBookingDetailsController::_approve()
{
    return _decide(false, QString());
}

QCoro::Task<> RoomBookingDetailsController::_reject(QString reason)
{
    return _decide(true, std::move(reason));
}

// The reason is taken by value, so the coroutine keeps its own copy while it waits for the server.
QCoro::Task<> RoomBookingDetailsController::_decide(bool reject, QString reason)
{
    MyApp* root = app();
    // QML can call approve() and reject() whatever buttons are shown, so the conditions are
    // checked again. m_busy is set before the first wait, which turns away a second call during
    // the request.
    if (!root || m_busy || !m_booking || !showActions())
        co_return;
    const QString id = m_booking->id;
    _setBusy(true);
    const auto alive = this->alive();
    QString failure;
    try {
        auto send
            = reject ? root->apiService()->rejectRoomBooking(id, reason) : root->apiService()->approveRoomBooking(id);
        co_await std::move(send);
    } catch (const std::exception& e) {
        failure = failureText(e);
    }
    if (!alive)
        co_return;
    if (failure.isEmpty()) {
        // A rejection is told in red, as a failure is.
        _message(reject ? QStringLiteral("Room booking rejected") : QStringLiteral("Room booking approved"), !reject);
        // m_busy is still set here, so a handler that asks for another decision gets nothing.
        Q_EMIT closeRequested();
    } else {
        _message(QStringLiteral("Error: ") + failure, false);
    }
    // The close operation may have taken the screen away.
    if (alive)
        _setBusy(false);
}

void RoomBookingDetailsController::share()
{
    if (!m_booking || !app())
        return;
    const platform::PlatformRegistry* registry = app()->registry();
    auto* target = registry ? registry->get<platform::ShareTarget>() : nullptr;
    // No registry, no share target and a target that returns false all end in the same message.
    if (!target || !target->shareText(shareSubject(), shareText(*m_booking)))
        _message(QStringLiteral("Sharing is not available on this system."), false);
}

void RoomBookingDetailsController::_setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged();
}

void RoomBookingDetailsController::_message(const QString& text, bool success) const
{
    if (MyApp* root = app())
        ToastNotification::forRoot(root)->show(text, success ? ToastType::Success : ToastType::Error, kMessageMs);
}

} // namespace nimbrel
