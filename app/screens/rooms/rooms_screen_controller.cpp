/*
 * Keeps the state of the meeting rooms page: the chosen day, the booked slots of the last load and
 * the room whose sheet is open. _rebuild turns that state into the rows of three list models, so a
 * change to the slots shows only once it has run. A change of day redraws the week strip at once
 * and starts loadAvailability, which stores the reply and rebuilds the rest. Loads may overlap;
 * m_loadGeneration decides which reply counts. A repeating timer, started when the root is
 * attached, loads today's slots again.
 */
#include "rooms_screen_controller.h"

#include "my_app.h"
#include "services/api_service.h"
#include "utils/toast_notification.h"
#include "utils/us_english.h"

#include <QtCore/QLocale>
#include <QtCore/QTimer>

namespace nimbrel {

namespace {

// The message bar keeps the page's messages for four seconds.
constexpr int kRoomsMessageMs = 4000;

} // namespace

RoomsScreenController::RoomsScreenController(QObject* parent)
    : PageController(parent)
    , m_refresh(new QTimer(this))
{
    // Set before _rebuild, which compares this day with the clock. No clock has been injected yet,
    // so this is the system date.
    m_selectedDay = today();
    m_refresh->setObjectName(QStringLiteral("roomsRefreshTimer"));
    m_refresh->setInterval(kRefreshMs);
    connect(m_refresh, &QTimer::timeout, this, &RoomsScreenController::_onRefreshTimer);
    _rebuild();
}

// The timer is a child: it stops with the page.
RoomsScreenController::~RoomsScreenController() = default;

void RoomsScreenController::rootAttached()
{
    // Tells setClock that it may load; before this point a new clock only redraws.
    m_started = true;
    m_refresh->start();
    loadAvailability();
}

void RoomsScreenController::setClock(std::function<QDateTime()> clock)
{
    m_clock = std::move(clock);
    m_selectedDay = today();
    _rebuild();
    Q_EMIT dayChanged();
    Q_EMIT openRoomChanged();
    if (m_started)
        loadAvailability();
}

QDateTime RoomsScreenController::now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}

QString RoomsScreenController::monthTitle() const
{
    return roomrules::monthTitle(m_selectedDay);
}

int RoomsScreenController::refreshInterval() const
{
    return m_refresh->interval();
}

void RoomsScreenController::setRefreshInterval(int ms)
{
    // Zero and negative periods are ignored: a QTimer at 0 would fire on each pass of the event
    // loop.
    if (ms == m_refresh->interval() || ms <= 0)
        return;
    m_refresh->setInterval(ms); // a running timer starts its period again
    Q_EMIT refreshIntervalChanged();
}

QString RoomsScreenController::openRoomLabel() const
{
    const auto room = Rooms::fromWireName(m_openRoom);
    return room ? Rooms::label(*room) : QString();
}

QString RoomsScreenController::openRoomIcon() const
{
    const auto room = Rooms::fromWireName(m_openRoom);
    return room ? Rooms::icon(*room) : QString();
}

QString RoomsScreenController::openRoomSubtitle() const
{
    const auto room = Rooms::fromWireName(m_openRoom);
    if (!room)
        return {};
    return QStringLiteral("Capacity: ") + QString::number(Rooms::capacity(*room)) + QStringLiteral(" | ")
        + usEnglish().toString(m_selectedDay, QStringLiteral("ddd, MMM d"));
}

bool RoomsScreenController::selectDay(QDate day)
{
    // A refused day leaves the selection untouched and starts no load.
    if (!roomrules::isSelectable(day, today()))
        return false;
    // The day already shown counts as success but is not loaded again; reload does that.
    if (day == m_selectedDay)
        return true;
    m_selectedDay = day;
    // Only the strip is redrawn here; the cards and the timeline are rebuilt when the load brings
    // its slots.
    _rebuildWeek();
    Q_EMIT dayChanged();
    // The open sheet's subtitle contains the date, so it has to be read again as well.
    Q_EMIT openRoomChanged();
    loadAvailability();
    return true;
}

bool RoomsScreenController::moveDay(int days)
{
    // Counts from the selected day, not from today; selectDay decides whether the result is
    // allowed.
    return selectDay(m_selectedDay.addDays(days));
}

void RoomsScreenController::selectToday()
{
    const QDate day = today();
    if (day != m_selectedDay) {
        m_selectedDay = day;
        _rebuildWeek();
        Q_EMIT dayChanged();
        Q_EMIT openRoomChanged();
    }
    // Runs even when today was already selected, so this also serves as a refresh.
    loadAvailability();
}

void RoomsScreenController::reload()
{
    loadAvailability();
}

QString RoomsScreenController::roomAt(int index) const
{
    const QList<RoomType> order = Rooms::displayOrder();
    return index >= 0 && index < order.size() ? Rooms::wireName(order.at(index)) : QString();
}

bool RoomsScreenController::openRoomSheet(const QString& room)
{
    // Checked before anything is stored, so an unknown name leaves the sheet that is open as it
    // was.
    if (!Rooms::fromWireName(room))
        return false;
    m_openRoom = room;
    // A room without an entry in m_slots yields an empty list, and the timeline is built from
    // that.
    m_timeline.setRows(roomrules::timeline(m_slots.value(room)));
    Q_EMIT openRoomChanged();
    return true;
}

void RoomsScreenController::closeRoomSheet()
{
    if (m_openRoom.isEmpty())
        return;
    m_openRoom.clear();
    Q_EMIT openRoomChanged();
}

QVariantMap RoomsScreenController::slotDetails(int row) const
{
    const auto& rows = m_timeline.rows();
    // Free rows have no booking to describe and give an empty map, as does a row outside the
    // timeline.
    if (row < 0 || row >= rows.size() || !rows.at(row).booked)
        return {};
    const BookedSlot& slot = rows.at(row).slot;
    const roomrules::Badge chip = roomrules::slotChip(slot.status);
    return {{QStringLiteral("roomLabel"), openRoomLabel()}, {QStringLiteral("roomIcon"), openRoomIcon()},
        {QStringLiteral("chipText"), chip.text}, {QStringLiteral("chipLevel"), chip.level},
        {QStringLiteral("date"), usEnglish().toString(m_selectedDay, QStringLiteral("ddd, MMM d, yyyy"))},
        {QStringLiteral("time"), QString(slot.startTime + QStringLiteral(" - ") + slot.endTime)},
        {QStringLiteral("purpose"), slot.purpose.isEmpty() ? QStringLiteral("-") : slot.purpose},
        {QStringLiteral("bookedBy"), slot.bookedByName}};
}

void RoomsScreenController::_onRefreshTimer()
{
    // The week moves on at midnight; the day shown stays as it was chosen.
    // A load still on its way is not doubled.
    _rebuildWeek();
    // Once midnight passes, yesterday's selection is no longer today and the periodic loads stop;
    // a later day of the week gets them when its date arrives.
    if (todaySelected() && !m_loading)
        loadAvailability();
}

void RoomsScreenController::_rebuildWeek()
{
    m_week.setDays(roomrules::weekStrip(today(), m_selectedDay));
}

void RoomsScreenController::_rebuild()
{
    _rebuildWeek();
    // One reading of the clock gives both date and minute, so midnight cannot fall between the
    // two.
    const QDateTime at = now();
    // Rooms get a current minute only when the day shown is today; on other days it is left unset.
    const std::optional<int> nowMinute
        = m_selectedDay == at.date() ? std::optional<int>(roomrules::minuteOfDay(at.time())) : std::nullopt;
    QList<RoomCardModel::Card> cards;
    for (RoomType room : Rooms::displayOrder())
        cards.append({room, roomrules::roomDayValues(m_slots.value(Rooms::wireName(room)), nowMinute)});
    m_rooms.setCards(std::move(cards));
    if (!m_openRoom.isEmpty())
        m_timeline.setRows(roomrules::timeline(m_slots.value(m_openRoom)));
}

void RoomsScreenController::_showMessage(const QString& text, bool error) const
{
    if (MyApp* root = app())
        ToastNotification::forRoot(root)->show(text, error ? ToastType::Error : ToastType::Success, kRoomsMessageMs);
}

QCoro::Task<> RoomsScreenController::loadAvailability()
{
    MyApp* root = app();
    if (!root)
        co_return;
    // Numbers this load. If day A starts load 1 and day B load 2, A's reply finds 1 against 2 and
    // is dropped.
    const int generation = ++m_loadGeneration;
    const QDate day = m_selectedDay;
    m_loading = true;
    m_error.clear();
    Q_EMIT stateChanged();
    const auto alive = this->alive();
    std::optional<RoomDayAvailability> loaded;
    QString failure;
    try {
        auto get = root->apiService()->getRoomAvailability(day);
        loaded = co_await std::move(get);
    } catch (const std::exception& e) {
        failure = failureText(e);
        // The message bar and the page need some text, even when the exception gives none.
        if (failure.isEmpty())
            failure = QStringLiteral("Unknown error");
    }
    // Dropped when the page has gone, or when a later load has started (the
    // day asked for last is the one shown).
    if (!alive || generation != m_loadGeneration)
        co_return;
    if (loaded) {
        // Replaced as a whole, and before _rebuild, which reads it. A failed load keeps the
        // earlier slots and m_loaded.
        m_slots = std::move(loaded->slotsByRoom);
        m_loaded = true;
        _rebuild();
    } else {
        m_error = failure;
    }
    // Reached only by the newest load; an overtaken one returns above and leaves the flag to its
    // successor.
    m_loading = false;
    Q_EMIT stateChanged();
}

QCoro::Task<bool> RoomsScreenController::submitBooking(QJsonObject body)
{
    MyApp* root = app();
    if (!root)
        co_return false;
    const auto alive = this->alive();
    QString failure;
    try {
        auto post = root->apiService()->createRoomBooking(body);
        co_await std::move(post);
    } catch (const std::exception& e) {
        failure = failureText(e);
        // An empty failure means success further down, so an exception without text must still be
        // given one.
        if (failure.isEmpty())
            failure = QStringLiteral("Unknown error");
    }
    // False here says only that the page has gone; the booking itself may have been accepted.
    if (!alive)
        co_return false;
    if (!failure.isEmpty()) {
        _showMessage(QStringLiteral("Failed to book room: ") + failure, true);
        co_return false;
    }
    _showMessage(QStringLiteral("Room booking submitted successfully"), false);
    // Not awaited: the caller gets its answer while the fresh slots are still on their way.
    loadAvailability();
    co_return true;
}

} // namespace nimbrel
